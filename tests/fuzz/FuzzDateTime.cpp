// Date-time texts: the time utilities in each of their forms, and the project file's date-time
// reader (single times and the vector of pauses). The first byte chooses the form; the rest is
// the text. A time that reads is written in the same form and read again.
#include "FuzzSupport.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxProjectXml.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <cstdio>
#include <cstdlib>
#include <vector>

using LandweaveLib::XML::HxXMLString;
namespace TimeUtil = LandweaveLib::TimeUtil;

namespace
{
LandweaveLib::IO::HxXmlFile* g_Document = nullptr;

bool Same(const boost::posix_time::ptime& a, const boost::posix_time::ptime& b)
{
    if (a.is_special() || b.is_special())
        return a.is_not_a_date_time() == b.is_not_a_date_time() &&
               a.is_pos_infinity() == b.is_pos_infinity() && a.is_neg_infinity() == b.is_neg_infinity();
    return a == b;
}

void CheckSame(const boost::posix_time::ptime& read, const std::string& written,
               const boost::posix_time::ptime& again, bool readAgain, const char* where)
{
    if (!readAgain || !Same(read, again))
    {
        std::fprintf(stderr, "fuzz_date_time: %s: '%s' %s\n", where, written.c_str(),
                     readAgain ? "reads back as another time" : "does not read back");
        std::abort();
    }
}

xercesc::DOMElement* AddElement(xercesc::DOMElement* parent, const char* tag, const std::string* text)
{
    xercesc::DOMDocument* document = g_Document->GetDocument();
    xercesc::DOMElement* element = document->createElement(HxXMLString(tag).GetUnicodeForm());
    parent->appendChild(element);
    if (text != nullptr)
        element->appendChild(document->createTextNode(HxXMLString(*text).GetUnicodeForm()));
    return element;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nothing can be parsed without the XML platform.
    if (!LandweaveLib::IO::HxXmlFile::Initialize())
        std::abort();
    g_Document = new LandweaveLib::IO::HxXmlFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Six values name a form (the default form included); the seventh names none.
    const auto format = static_cast<TimeUtil::ETimeFormat>(data[0] % 7);
    const std::string text = LandweaveFuzz::Text(data + 1, size - 1);

    boost::posix_time::ptime time;
    if (TimeUtil::ConvertStringToTime(text.c_str(), time, format))
    {
        const std::string written = TimeUtil::ConvertTimeToString(time, format);
        boost::posix_time::ptime again;
        const bool readAgain = TimeUtil::ConvertStringToTime(written.c_str(), again, format);
        // The year, date and date-time forms write what they read; the time-of-day forms roll over
        // into the next day and are only read again.
        const TimeUtil::ETimeFormat resolved =
            format == TimeUtil::TimeFormatDefault ? TimeUtil::GetTimeFormat() : format;
        if (resolved == TimeUtil::TimeFormatYear || resolved == TimeUtil::TimeFormatDate ||
            resolved == TimeUtil::TimeFormatDateTime)
            CheckSame(time, written, again, readAgain, "time utilities");
    }

    // A document of its own for each input: the nodes of a document are only freed with it.
    if (!g_Document->NewFile(LandweaveLib::File::HxFileName(), "Times", ""))
    {
        std::fprintf(stderr, "fuzz_date_time: no document could be made\n");
        std::abort();
    }
    xercesc::DOMElement* root = g_Document->GetRoot();
    xercesc::DOMElement* single = AddElement(root, "startTime", &text);
    boost::posix_time::ptime read;
    if (OnRead(single, read))
    {
        xercesc::DOMElement* written = AddElement(root, "currentTime", nullptr);
        if (OnWrite(written, read))
        {
            boost::posix_time::ptime again;
            const bool readAgain = OnRead(written, again);
            std::string writtenText;
            GetElementText(written, writtenText);
            CheckSame(read, writtenText, again, readAgain, "project file");
        }
    }

    // The pauses: one item per line.
    xercesc::DOMElement* pauses = AddElement(root, "SimulationPauses", nullptr);
    xercesc::DOMElement* vector = AddElement(pauses, "vector", nullptr);
    for (const std::string& item : LandweaveFuzz::Split(text, "\n"))
        AddElement(vector, "elem", &item);
    std::vector<boost::posix_time::ptime> times;
    OnRead(pauses, times);
    return 0;
}
