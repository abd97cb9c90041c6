/*
 * Uploads one file to a server in pieces that the server chooses. StartUpload posts an XML request
 * with the file's size and MD5, reads the wanted byte ranges from the answer, posts each range and
 * finally notifies a window. SendData carries all the traffic and leaves the HTTP status in
 * m_LastStatus, which its callers must read before the next request. m_ErrorMessage holds the
 * latest failure of the current upload and is empty when there was none.
 */
#include "LandweaveMFCUISDK/HxHttpFileUploader.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxHttpClient.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxMD5.h"
#include "LandweaveLib/HxStringUtil.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlFile.h"

#include <boost/filesystem/operations.hpp>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace
{
using LandweaveLib::XML::HxXMLString;
using xercesc::DOMElement;
using xercesc::DOMNode;

std::string Utf8(const XMLCh* text)
{
    return HxLocalString(text).GetLocalFormAsStlString();
}

/// The first child element of `parent` named `name`, or null.
const DOMElement* FirstChildElement(const DOMElement& parent, const char* name)
{
    // Looks at direct children only, so an element of the same name deeper in the answer is not
    // taken by mistake; text between the elements is skipped.
    for (const DOMNode* child = parent.getFirstChild(); child != nullptr; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && Utf8(child->getNodeName()) == name)
            return static_cast<const DOMElement*>(child);
    return nullptr;
}

/// The text of the element's first child node; empty when it has none.
std::string FirstChildText(const DOMElement& element)
{
    const DOMNode* child = element.getFirstChild();
    return child != nullptr ? Utf8(child->getNodeValue()) : std::string();
}

/// A whole decimal number; false for anything else.
bool ParseLong(const std::string& text, long& value)
{
    // The end pointer has to reach the closing zero, so "12x" fails. strtol itself allows leading
    // blanks and a sign, so "-5" passes here and is refused later by SendPiece.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so a value left by an earlier call
    // would look like a failure.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0')
        return false;
    value = parsed;
    return true;
}
} // namespace

HxHttpFileUploader::HxHttpFileUploader(const HxHttpFileUploader& other)
{
    *this = other;
}

HxHttpFileUploader& HxHttpFileUploader::operator=(const HxHttpFileUploader& other)
{
    if (this == &other)
        return *this;
    // The members are copied by hand, so a new setting has to be added here to survive a copy.
    // m_StopRequested is not among them: the target keeps its own stop state.
    m_NotifiedWindow = other.m_NotifiedWindow;
    m_FileName = other.m_FileName;
    m_BaseFolder = other.m_BaseFolder;
    m_Username = other.m_Username;
    m_Password = other.m_Password;
    m_Server = other.m_Server;
    m_Port = other.m_Port;
    m_ControllerPath = other.m_ControllerPath;
    m_BlockSize = other.m_BlockSize;
    m_ErrorMessage = other.m_ErrorMessage;
    m_LastStatus = other.m_LastStatus;
    m_ConnectTimeoutMs = other.m_ConnectTimeoutMs;
    m_TotalTimeoutMs = other.m_TotalTimeoutMs;
    return *this;
}

// A value of zero or less leaves the timeout as it was, so one of the two can be changed alone.
void HxHttpFileUploader::SetTimeouts(long connectMs, long totalMs)
{
    if (connectMs > 0)
        m_ConnectTimeoutMs = connectMs;
    if (totalMs > 0)
        m_TotalTimeoutMs = totalMs;
}

std::string HxHttpFileUploader::GetControllerPath() const
{
    return m_ControllerPath + "/controller.php";
}

std::string HxHttpFileUploader::GetFilePutPath(const std::string& name) const
{
    return m_ControllerPath + "/" + name;
}

std::uint64_t HxHttpFileUploader::GetFileSize(const std::string& fileName)
{
    // Throws when the size cannot be read; during an upload StartUpload catches that and turns it
    // into the error message.
    return boost::filesystem::file_size(fileName);
}

std::string HxHttpFileUploader::GetMD5OfFile(const std::string& fileName)
{
    HxMD5 md5;
    const std::string digest = md5.CalcMD5FromFile(fileName.c_str());
    // An empty digest is the sign that the file could not be read; the exception keeps it out of
    // the request.
    if (digest.empty())
        throw std::runtime_error("Cannot read file '" + LandweaveLib::EscapeControlCharacters(fileName) +
                                 "'.");
    return digest;
}

std::string HxHttpFileUploader::BaseUrl() const
{
    std::string base = m_Server;
    // A server given without a scheme is reached over plain http. The test covers just the start
    // of the name and is case sensitive.
    if (base.rfind("https://", 0) != 0 && base.rfind("http://", 0) != 0)
        base = "http://" + base;
    // Closing slashes have to go before the port is added: "host//" with port 8080 ends in
    // "host:8080" and not in "host//:8080".
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + ":" + std::to_string(m_Port);
}

std::string HxHttpFileUploader::SendData(EUploadTarget target, const void* data, long size,
                                         const std::string& name)
{
    // Cleared first, so that a request which is never sent leaves 0 and not the status of the one
    // before.
    m_LastStatus = 0;
    // Port 0 names no server.
    if (m_Port <= 0 || m_Port > 65535 || m_Server.empty() || m_StopRequested)
        return std::string();
    std::string path = target == Controller ? GetControllerPath() : GetFilePutPath(name);
    // A controller path of "up" gives "up/controller.php", which needs the slash to separate it
    // from the port.
    if (path.empty() || path.front() != '/')
        path = "/" + path;
    LandweaveLib::HxHttpRequest request;
    request.url = BaseUrl() + path;
    request.post = true;
    // Copied by length, because a piece of a file may contain zero bytes.
    request.body.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
    request.connectTimeoutMs = m_ConnectTimeoutMs;
    request.totalTimeoutMs = m_TotalTimeoutMs;
    request.maxAnswerBytes = MaxAnswerBytes;
    // Reads the flag at each call, so a stop requested while the transfer is running can still end
    // it.
    request.shouldStop = [this]
    {
        return m_StopRequested.load();
    };
    const LandweaveLib::HxHttpResponse response = LandweaveLib::PerformHttpRequest(request);
    m_LastStatus = response.status;
    // An empty result can also be a successful answer without a body, so callers judge by
    // m_LastStatus.
    return response.status == 200 ? response.body : std::string();
}

std::string HxHttpFileUploader::BuildUploadRequest(std::uint64_t size, const std::string& md5) const
{
    // The user name and password may contain characters such as & or <, which would break the XML
    // unless escaped.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><upload_request>  <username>" +
           EscapeXml(m_Username) + "</username>  <password>" + EscapeXml(m_Password) + "</password>  <size>" +
           std::to_string(size) + "</size>  <md5>" + md5 + "</md5>  <blocksize>" +
           std::to_string(m_BlockSize) + "</blocksize></upload_request>";
}

void HxHttpFileUploader::ParseResponse(const std::string& body, HxUploadResponse& response)
{
    // Set first, so that each early return below reports an unusable answer; the kind becomes
    // SendParts only after the whole answer has been read.
    response.kind = HxUploadResponse::ParseError;
    if (body.empty())
        return;
    if (!LandweaveLib::IO::HxXmlFile::Initialize())
        return;
    LandweaveLib::IO::HxXmlFile document;
    if (!document.OpenFileFromMemory(reinterpret_cast<const unsigned char*>(body.data()),
                                     static_cast<unsigned int>(body.size()), nullptr) ||
        document.GetRoot() == nullptr)
        return;
    const DOMElement& root = *document.GetRoot();
    const DOMElement* code = FirstChildElement(root, "return_code");
    // Any other answer ends the upload as one that cannot be used.
    if (code == nullptr || FirstChildText(*code) != "SEND_PARTS")
        return;
    if (const DOMElement* id = FirstChildElement(root, "upload_id"))
        response.uploadId = FirstChildText(*id);
    // An answer without "parts" is still valid: no piece is sent and the upload ends without an
    // error.
    if (const DOMElement* parts = FirstChildElement(root, "parts"))
    {
        // The list belongs to the document and must not be deleted here.
        const xercesc::DOMNodeList* list = parts->getElementsByTagName(HxXMLString("part").GetUnicodeForm());
        for (XMLSize_t i = 0; i < list->getLength(); ++i)
        {
            const auto* part = static_cast<const DOMElement*>(list->item(i));
            HxUploadPiece piece;
            // One bad range rejects the whole answer. Ranges read before it stay in the list, but
            // StartUpload does not use them for this kind.
            if (!ParseLong(Utf8(part->getAttribute(HxXMLString("begin").GetUnicodeForm())), piece.begin) ||
                !ParseLong(Utf8(part->getAttribute(HxXMLString("end").GetUnicodeForm())), piece.end))
                return;
            response.pieces.push_back(piece);
        }
    }
    response.kind = HxUploadResponse::SendParts;
}

HxHttpFileUploader::HxUploadResponse HxHttpFileUploader::SendUploadRequest()
{
    HxUploadResponse response;
    const std::uint64_t size = GetFileSize(m_FileName);
    const std::string request = BuildUploadRequest(size, GetMD5OfFile(m_FileName));
    response.response =
        SendData(Controller, request.data(), static_cast<long>(request.size()), std::string());
    // Has to come before the general test, which would otherwise report a refused login as a
    // connection error.
    if (m_LastStatus == 403)
    {
        m_ErrorMessage = "Authentication error";
        response.kind = HxUploadResponse::AuthenticationError;
        return response;
    }
    if (m_LastStatus != 200)
    {
        m_ErrorMessage = "Error while sending upload request";
        response.kind = HxUploadResponse::ConnectionError;
        return response;
    }
    ParseResponse(response.response, response);
    // The answer holds only byte ranges, so the file they refer to is filled in here.
    for (HxUploadPiece& piece : response.pieces)
        piece.fileName = m_FileName;
    return response;
}

// Returns false with a message when the range is outside the file or the server refuses the piece,
// and throws when the file cannot be read. The caller goes on after the first case, but the second
// ends the upload.
bool HxHttpFileUploader::SendPiece(const std::string& fileMd5, const HxUploadPiece& piece,
                                   std::uint64_t fileSize)
{
    char name[256];
    // Ranges outside the file are not read.
    if (piece.begin < 0 || piece.end < piece.begin || static_cast<std::uint64_t>(piece.begin) >= fileSize)
    {
        std::snprintf(name, sizeof(name), "%ldto%ld", piece.begin, piece.end);
        m_ErrorMessage = std::string("Failed to upload part ") + name + ".";
        return false;
    }
    const std::uint64_t available = fileSize - static_cast<std::uint64_t>(piece.begin);
    // `end` is inclusive, hence the + 1: 1000 to 1999 is 1000 bytes. The length is then limited by
    // the block size and by what the file has left, so with a block of 4096 and a file of 1500
    // bytes the same range gives 500.
    std::uint64_t length = std::min<std::uint64_t>(static_cast<std::uint64_t>(m_BlockSize),
                                                   static_cast<std::uint64_t>(piece.end - piece.begin) + 1);
    length = std::min(length, available);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    std::ifstream file(piece.fileName, std::ios::binary);
    // Reading fewer bytes than asked also fails the stream, so a file that has shrunk since its
    // size was taken ends here.
    if (!file.seekg(piece.begin) || !file.read(&bytes[0], static_cast<std::streamsize>(length)))
        throw std::runtime_error("Cannot read file '" +
                                 LandweaveLib::EscapeControlCharacters(piece.fileName) + "'.");
    HxMD5 md5;
    const std::string partMd5 = md5.CalcMD5FromChunk(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                     static_cast<unsigned>(length));
    // The name tells the server where the piece belongs, for example "(piece MD5)-(file
    // MD5).part1000to1999of5000". It carries the range as the server asked for it, even if fewer
    // bytes are sent.
    std::snprintf(name, sizeof(name), "%s-%s.part%ldto%ldof%" PRIu64, partMd5.c_str(), fileMd5.c_str(),
                  piece.begin, piece.end, fileSize);
    SendData(FilePut, bytes.data(), static_cast<long>(length), name);
    if (m_LastStatus == 200)
        return true;
    m_ErrorMessage = std::string("Failed to upload part ") + name + ".";
    return false;
}

void HxHttpFileUploader::SendUploadDone()
{
    if (m_NotifiedWindow == nullptr)
        return;
    // The message carries nothing but its id, so m_ErrorMessage must have its final value before
    // this is posted.
    LandweaveLib::HxWindowMessage message;
    message.m_Id = DoneMessage;
    m_NotifiedWindow->Post(std::move(message));
}

// Does all its work before returning, so the calling thread waits for the network. Both ways out
// post the done message, whether or not the upload succeeded.
void HxHttpFileUploader::StartUpload(const std::string& fileName, const std::string& baseFolder)
{
    // The message tells about this upload only: one that succeeds leaves none.
    m_ErrorMessage.clear();
    try
    {
        boost::system::error_code error;
        // False for a missing file as well as for a folder, and with the error code it does not
        // throw. The previous m_FileName is kept in that case.
        if (!boost::filesystem::is_regular_file(fileName, error))
        {
            m_ErrorMessage = "No such file: " + LandweaveLib::EscapeControlCharacters(fileName);
            SendUploadDone();
            return;
        }
        m_FileName = fileName;
        m_BaseFolder = baseFolder;
        const HxUploadResponse response = SendUploadRequest();
        // The messages set here replace those that SendUploadRequest left behind.
        switch (response.kind)
        {
        case HxUploadResponse::ParseError:
            m_ErrorMessage = "Failed to parse response.";
            break;
        case HxUploadResponse::AuthenticationError:
            m_ErrorMessage = "Authentication error.";
            break;
        case HxUploadResponse::ConnectionError:
            m_ErrorMessage = "Connection error.";
            break;
        case HxUploadResponse::SendParts:
        {
            // When several pieces are refused, the message of the last one remains. An exception
            // from a piece skips the rest.
            const std::uint64_t size = GetFileSize(m_FileName);
            const std::string md5 = GetMD5OfFile(m_FileName);
            // A part the server does not take is reported by SendPiece; the others are still sent.
            for (const HxUploadPiece& piece : response.pieces)
                static_cast<void>(SendPiece(md5, piece, size));
            break;
        }
        }
    }
    catch (const std::exception& error)
    {
        // The caller waits for the done message: a file that cannot be read ends the upload too.
        m_ErrorMessage = error.what();
    }
    SendUploadDone();
}
