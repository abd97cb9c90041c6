/*
 * Converts posix_time values to and from the text of XML elements, using the same format constant
 * in both directions. A null element just gives false, while text that does not convert is also
 * noted as a read failure. The vector overloads hand over to the templates instantiated for ptime.
 */
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include "LandweaveLib/HxTimeUtil.h"

using boost::posix_time::ptime;

// Times are stored in the date library's stream form ("2010-Jan-01 00:00:00"), the date-time form
// of the time utilities.
bool OnRead(const xercesc::DOMElement* element, ptime& value)
{
    if (element == nullptr)
        return false;
    std::string text;
    GetElementText(element, text);
    // An element without a child node is refused before the conversion is tried, and is noted like
    // unreadable text.
    if (element->getFirstChild() != nullptr &&
        LandweaveLib::TimeUtil::ConvertStringToTime(text.c_str(), value,
                                                    LandweaveLib::TimeUtil::TimeFormatDateTime))
        return true;
    LandweaveLib::XML::NoteXmlReadFailure(
        element, text, "is not a date-time such as 2010-Jan-01 00:00:00 with a year from 1400 to 9999");
    return false;
}

bool OnWrite(xercesc::DOMElement* element, const ptime& value)
{
    if (element == nullptr)
        return false;
    return LandweaveSDK::XMLValueIO::AppendText(
        element, LandweaveLib::TimeUtil::ConvertTimeToString(value, LandweaveLib::TimeUtil::TimeFormatDateTime));
}

bool OnRead(const xercesc::DOMElement* element, std::vector<ptime>& value)
{
    return ::OnRead<ptime>(element, value);
}

bool OnWrite(xercesc::DOMElement* element, const std::vector<ptime>& value)
{
    return ::OnWrite<ptime>(element, value);
}
