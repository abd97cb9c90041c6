#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <string>

namespace LandweaveLib::XML
{

/// A narrow (UTF-8) text transcoded into the XML library's characters, for naming new elements and
/// filling new text nodes. A byte that belongs to no UTF-8 sequence (a Latin-1 file name from an old
/// archive) becomes the private-use character U+100000 + byte, which `HxLocalString` turns back into
/// the byte: a name keeps its bytes through a document. Owns the transcoding; not copyable.
class HxXMLString
{
public:
    /// A null `text` gives a null `GetUnicodeForm`.
    explicit HxXMLString(const char* text);
    explicit HxXMLString(const std::string& text);
    virtual ~HxXMLString();
    HxXMLString(const HxXMLString&) = delete;
    HxXMLString& operator=(const HxXMLString&) = delete;

    const XMLCh* GetUnicodeForm() const { return m_Unicode; }

private:
    XMLCh* m_Unicode;
};

} // namespace LandweaveLib::XML
