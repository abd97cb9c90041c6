#pragma once

// The parser's input from a local file, opened by the bytes of its name. The parser's own file source
// takes a name in its characters and opens their transcoding in the locale's encoding, which a name
// that is not UTF-8 ("caf\xe9", from an old archive) does not survive, nor a UTF-8 name in the C locale.
//
// Header-only over the XML library and the standard library: the core library's XML file and the
// project validation library, which does not link the core library, read files with it.

#include "LandweaveLib/HxControlCharacters.h"

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/TransService.hpp>

#include <fstream>
#include <memory>
#include <string>

namespace LandweaveLib::IO
{

/// The bytes of an open local file.
class HxLocalFileStream : public xercesc::BinInputStream
{
public:
    explicit HxLocalFileStream(const std::string& path) : m_File(path, std::ios::binary) {}
    bool IsOpen() const { return m_File.is_open(); }
    XMLFilePos curPos() const override { return m_Position; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override
    {
        m_File.read(reinterpret_cast<char*>(toFill), static_cast<std::streamsize>(maxToRead));
        const auto read = static_cast<XMLSize_t>(m_File.gcount());
        m_Position += read;
        return read;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::ifstream m_File;
    XMLFilePos m_Position = 0;
};

/// The local file `path` (bytes) as the parser's input. Its system id, which the parser's reports
/// quote, is the path with the bytes that belong to no UTF-8 sequence escaped. A file that cannot be
/// opened gives no stream, which the parser reports as a fatal error.
class HxLocalFileSource : public xercesc::InputSource
{
public:
    explicit HxLocalFileSource(const std::string& path) : m_Path(path)
    {
        const std::string shown = EscapeNonUtf8(path);
        xercesc::TranscodeFromStr id(reinterpret_cast<const XMLByte*>(shown.data()), shown.size(), "UTF-8");
        setSystemId(id.str());
    }
    xercesc::BinInputStream* makeStream() const override
    {
        auto stream = std::make_unique<HxLocalFileStream>(m_Path);
        return stream->IsOpen() ? stream.release() : nullptr;
    }

private:
    std::string m_Path;
};

} // namespace LandweaveLib::IO
