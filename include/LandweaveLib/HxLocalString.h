#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <string>

/// The local-code-page (UTF-8) form of a text that comes from the XML library: element names,
/// attribute values, text nodes. Owns the transcoding; used as a local object, never copied.
/// Invalid UTF-16 (lone surrogates) comes out as U+FFFD; a character U+100080 to U+1000FF, which
/// `HxXMLString` writes for a byte that belongs to no UTF-8 sequence, comes out as that byte.
class HxLocalString
{
public:
    /// A null `text` stores nothing.
    explicit HxLocalString(const XMLCh* text);
    virtual ~HxLocalString();
    HxLocalString(const HxLocalString&) = delete;
    HxLocalString& operator=(const HxLocalString&) = delete;

    /// The stored text, or null.
    const char* GetLocalForm() const { return m_Local; }
    /// A copy of the stored text; empty when nothing is stored.
    std::string GetLocalFormAsStlString() const;

private:
    char* m_Local;
};
