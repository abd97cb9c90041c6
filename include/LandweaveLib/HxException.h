#pragma once

#include <stdexcept>
#include <string>

/// The exception that crosses every library boundary of the system.
///
/// It records where the failure was raised (library, source file, line), a numeric code and the
/// message shown to users. Codes 1 to 5 turn a bare file or folder name into a standard sentence,
/// so that raisers pass only the name; every other code keeps the text as the message. Each
/// library derives one subclass that fixes its own name as the source library.
class HxException : public std::exception
{
public:
    HxException(const std::string& sourceLibrary, const std::string& sourceFile, int line, int code,
                const std::string& text);
    HxException(const HxException& other) = default;
    HxException& operator=(const HxException& other) = default;
    ~HxException() override;

    /// The message; valid as long as the exception object lives.
    const char* what() const noexcept override;

    /// Puts `prefix` in front of the message, keeping type, origin, file, line and code, so that a
    /// handler can add context (the failing block, the file) and raise the same exception again.
    void PrependMessage(const std::string& prefix);

    /// The message for `code` and `text`: the file sentence for codes 1 to 5, which shows the name's
    /// control characters escaped (`LandweaveLib::EscapeControlCharacters`), else `text` unchanged.
    static std::string BuildMessage(int code, const std::string& text);

    std::string m_SourceLibrary;
    std::string m_SourceFile;
    int m_Line;
    int m_Code;
    std::string m_Message;
};

/// The exception of the core library: `HxException` with the source library "LandweaveLib".
class HxLandweaveLibException : public HxException
{
public:
    HxLandweaveLibException(const std::string& sourceFile, int line, int code, const std::string& text);
    HxLandweaveLibException(const HxLandweaveLibException& other) = default;
    ~HxLandweaveLibException() override;
};

/// A ready error text without origin or code. It is what other systems would throw as a bare string;
/// as a `std::runtime_error` it is seen by every `catch (const std::exception&)`. `what()` is exactly
/// the text.
class HxTextException : public std::runtime_error
{
public:
    explicit HxTextException(const std::string& text);
    ~HxTextException() override;
};
