#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace LandweaveLib
{
class HxHostWindow;
}

/// Sends one local file to a data server in two phases: an upload request (account, the file's size
/// and MD5, the block size) to the server's controller script, whose answer lists the byte ranges
/// ("parts") the server wants; then each part, read from the file and posted as raw bytes to the
/// controller path + "/" + the part's name. When it has finished, in every case, it posts
/// `DoneMessage` to the window to notify; `GetErrorMessage` then tells what went wrong, if anything.
///
/// A server that begins with "https://" is reached over TLS with its certificate checked; a bare
/// host name over plain HTTP. Requests have connect and total timeouts and end when `RequestStop` is
/// called from another thread. `StartUpload` blocks: run it on a worker thread. An object belongs
/// to one thread at a time.
class HxHttpFileUploader
{
public:
    /// Posted when an upload has ended (WM_APP + 6543).
    static constexpr unsigned DoneMessage = 39311;
    static constexpr long DefaultBlockSize = 1048576;
    /// The most of a server's answer that is read.
    static constexpr std::size_t MaxAnswerBytes = 1 << 20;

    enum EUploadTarget
    {
        Controller = 0,
        FilePut = 1
    };

    struct HxUploadPiece
    {
        std::string fileName;
        long begin = 0;
        /// The last byte, inclusive.
        long end = 0;
    };

    struct HxUploadResponse
    {
        enum EKind
        {
            ParseError = 0,
            AuthenticationError = 1,
            ConnectionError = 3,
            SendParts = 4
        };
        EKind kind = ParseError;
        std::string uploadId;
        std::string response;
        std::vector<HxUploadPiece> pieces;
    };

    HxHttpFileUploader() = default;
    /// Copies take every setting and the last results; a stop request is not copied.
    HxHttpFileUploader(const HxHttpFileUploader& other);
    HxHttpFileUploader& operator=(const HxHttpFileUploader& other);
    virtual ~HxHttpFileUploader() = default;

    void SetServer(const std::string& server) { m_Server = server; }
    /// Must be set: no request goes to port 0.
    void SetPort(int port) { m_Port = port; }
    void SetControllerPath(const std::string& path) { m_ControllerPath = path; }
    void SetUsername(const std::string& username) { m_Username = username; }
    void SetPassword(const std::string& password) { m_Password = password; }
    void SetBlockSize(long blockSize) { m_BlockSize = blockSize; }
    /// Not owned; it must outlive the uploads.
    void SetNotifiedWindow(LandweaveLib::HxHostWindow* window) { m_NotifiedWindow = window; }
    /// Limits of each request in milliseconds.
    void SetTimeouts(long connectMs, long totalMs);
    /// Ends the request under way and every later one of this upload; callable from any thread.
    void RequestStop() { m_StopRequested = true; }

    /// Uploads `fileName`; `baseFolder` is kept with it. Posts the done message at the end.
    void StartUpload(const std::string& fileName, const std::string& baseFolder);
    /// Why the last upload failed; empty when it succeeded (or none ran).
    std::string GetErrorMessage() const { return m_ErrorMessage; }
    /// The HTTP status of the last request; 0 when it got none.
    long GetLastStatus() const { return m_LastStatus; }

protected:
    /// The controller script's path: the controller path + "/controller.php".
    std::string GetControllerPath() const;
    /// Where a part named `name` goes: the controller path + "/" + `name`.
    std::string GetFilePutPath(const std::string& name) const;
    static std::uint64_t GetFileSize(const std::string& fileName);
    static std::string GetMD5OfFile(const std::string& fileName);
    /// One exchange: posts `size` bytes of `data` and answers the body of a 200 answer (else empty).
    virtual std::string SendData(EUploadTarget target, const void* data, long size, const std::string& name);
    HxUploadResponse SendUploadRequest();
    /// True when the server took the part; a failure sets the error message.
    bool SendPiece(const std::string& fileMd5, const HxUploadPiece& piece, std::uint64_t fileSize);
    void SendUploadDone();

    /// The request body of an upload request; texts are XML-escaped.
    std::string BuildUploadRequest(std::uint64_t size, const std::string& md5) const;
    /// Reads an answer of the controller into `response` (parts, upload id, kind).
    static void ParseResponse(const std::string& body, HxUploadResponse& response);

private:
    std::string BaseUrl() const;

    LandweaveLib::HxHostWindow* m_NotifiedWindow = nullptr;
    std::string m_FileName;
    std::string m_BaseFolder;
    std::string m_Username;
    std::string m_Password;
    std::string m_Server;
    int m_Port = 0;
    std::string m_ControllerPath;
    long m_BlockSize = DefaultBlockSize;
    std::string m_ErrorMessage;
    long m_LastStatus = 0;
    long m_ConnectTimeoutMs = 10000;
    long m_TotalTimeoutMs = 120000;
    std::atomic<bool> m_StopRequested{false};
};
