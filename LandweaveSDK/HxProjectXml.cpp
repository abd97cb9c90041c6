#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include <boost/date_time/posix_time/posix_time_io.hpp>

using boost::posix_time::ptime;

bool OnRead(const xercesc::DOMElement* element, ptime& value)
{
    if (element == nullptr || element->getFirstChild() == nullptr)
        return false;
    std::string text;
    GetElementText(element, text);
    std::istringstream in(text);
    // The month names of the stream form are English whatever the process's locale is.
    in.imbue(std::locale::classic());
    ptime read;
    try
    {
        in >> read;
    }
    catch (const std::exception&)
    {
        return false;
    }
    if (in.fail())
        return false;
    value = read;
    return true;
}

bool OnWrite(xercesc::DOMElement* element, const ptime& value)
{
    if (element == nullptr)
        return false;
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    if (out.fail())
        return false;
    return LandweaveSDK::XMLValueIO::AppendText(element, out.str());
}

bool OnRead(const xercesc::DOMElement* element, std::vector<ptime>& value)
{
    return ::OnRead<ptime>(element, value);
}

bool OnWrite(xercesc::DOMElement* element, const std::vector<ptime>& value)
{
    return ::OnWrite<ptime>(element, value);
}
