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

#include <vector>

using LandweaveLib::XML::HxXMLString;
namespace TimeUtil = LandweaveLib::TimeUtil;

namespace
{
LandweaveLib::IO::HxXmlFile* g_Document = nullptr;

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
    LandweaveLib::IO::HxXmlFile::Initialize();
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
        TimeUtil::ConvertStringToTime(written.c_str(), again, format);
    }

    // A document of its own for each input: the nodes of a document are only freed with it.
    g_Document->NewFile(LandweaveLib::File::HxFileName(), "Times", "");
    xercesc::DOMElement* root = g_Document->GetRoot();
    xercesc::DOMElement* single = AddElement(root, "startTime", &text);
    boost::posix_time::ptime read;
    if (OnRead(single, read))
    {
        xercesc::DOMElement* written = AddElement(root, "currentTime", nullptr);
        OnWrite(written, read);
        boost::posix_time::ptime again;
        OnRead(written, again);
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
