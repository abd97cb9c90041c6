/*
 * Builds the texts of error messages and shows them in a message box or throws them as an
 * exception. The file-error functions save errno, then compose file name, current directory and
 * system error text; their variants differ in caption and in whether they report, offer a retry or
 * throw. The Error overloads report bad input instead: they close the file or stream they were
 * given, where there is one, and return false, so a caller can hand the result on as its own
 * failure. Texts are composed in UTF-8 and converted in Show, just before display.
 */
#include "LandweaveLib/HxErrorMessages.h"

#include "HxPathGrammar.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxStringUtil.h"
#include "port/HxSystemError.h"

#include <xercesc/dom/DOMDocument.hpp>

#include <cerrno>
#include <cstdint>

namespace UI = LandweaveLib::UI;
using LandweaveLib::EscapeControlCharacters;

namespace
{
const char* const CannotOpenCaption = "Error: Cannot open file";
const char* const CannotCreateCaption = "Error: Cannot create file";

int Show(const std::string& text, const std::string& caption, unsigned style)
{
    return UI::ShowMessageBox(ConvertUtf8ToCurrentStringType(text), ConvertUtf8ToCurrentStringType(caption),
                              style);
}

/// The file-error text from the current directory on: the same in the box and in the exception.
std::string FileErrorDetails(const std::string& fileName, const std::string& extra, int error)
{
    std::string text = "\n\nCurrent working directory:\n\t" +
                       EscapeControlCharacters(LandweaveLib::File::PathGrammar::CurrentDirectory());
    // FormatError ignores the name passed here. Its text ends with a line break unless it is
    // empty.
    text += "\n\nError:\n\t" + FormatError(fileName, static_cast<unsigned long>(error));
    if (!extra.empty())
        text += "\n\n" + extra;
    return text;
}

std::string FileErrorText(const std::string& fileName, const std::string& extra, int error)
{
    return "File:\n\t" + EscapeControlCharacters(fileName) + FileErrorDetails(fileName, extra, error);
}

bool ShowFileError(const std::string& fileName, const std::string& caption, const std::string& extra,
                   int error)
{
    Show(FileErrorText(fileName, extra, error), caption, UI::MB_ICONERROR | UI::MB_OK);
    return false;
}

// True means that the user chose Retry, so the caller should try the file again; Cancel gives
// false.
bool ShowFileErrorWithRetry(const std::string& fileName, const std::string& caption, const std::string& extra,
                            int error)
{
    return Show(FileErrorText(fileName, extra, error), caption,
                UI::MB_ICONEXCLAMATION | UI::MB_RETRYCANCEL) == UI::IDRETRY;
}

[[noreturn]] void ThrowFileError(const std::string& fileName, const std::string& heading,
                                 const std::string& extra, int error)
{
    throw HxTextException(heading + "\n\nFile:\n\t" + EscapeControlCharacters(fileName) +
                          FileErrorDetails(fileName, extra, error));
}

std::string WithExtra(std::string text, const std::string& extra)
{
    if (!extra.empty())
        text += "\n" + extra;
    return text;
}

bool ShowInputError(const std::string& text, unsigned style)
{
    Show(text, std::string(), style);
    return false;
}

// Takes the pointer by reference and sets it to null, so the caller cannot close the same file
// twice. A null pointer is left as it is.
void Close(FILE*& file)
{
    if (file != nullptr)
    {
        std::fclose(file);
        file = nullptr;
    }
}

// Short texts stay on one line: "comma" and "semicolon" have 5 + 9 = 14 characters, which gives
// "Expected 'comma' instead of 'semicolon'". A text longer than 16 characters moves to an indented
// line of its own, and a total above 24 puts "instead of" on a new line.
std::string ExpectationText(const std::string& expected, const std::string& found)
{
    std::string text = "Expected";
    text += expected.size() <= 16 ? " '" : "\n\t'";
    text += expected;
    text += expected.size() + found.size() <= 24 ? "' " : "'\n";
    text += "instead of";
    text += found.size() <= 16 ? " '" : "\n\t'";
    text += found + "'";
    return text;
}

// In the DOM a document has no owner document, so a document node has to be returned itself. The
// node must not be null.
const xercesc::DOMDocument* OwnerDocument(const xercesc::DOMNode* node)
{
    if (node->getNodeType() == xercesc::DOMNode::DOCUMENT_NODE)
        return static_cast<const xercesc::DOMDocument*>(node);
    return node->getOwnerDocument();
}
} // namespace

std::string FormatError(std::string /*insert*/, unsigned long code)
{
    // The code goes through 32 bits so that a negative error number survives the trip through
    // unsigned long: -1 arrives as all ones, is cut to 0xFFFFFFFF and becomes -1 again, also where
    // long has 64 bits.
    const std::string text =
        LandweaveLib::Port::SystemErrorText(static_cast<int32_t>(static_cast<uint32_t>(code)));
    return text.empty() ? text : ConvertCurrentStringTypeToUtf8(text) + "\n";
}

bool FileError(std::string fileName, std::string caption, std::string extra)
{
    // Here and in the functions below, errno is saved first, because building the text and showing
    // the box make calls that may overwrite it.
    const int error = errno;
    return ShowFileError(fileName, caption, extra, error);
}

bool FileErrorWithRetry(std::string fileName, std::string caption, std::string extra)
{
    const int error = errno;
    return ShowFileErrorWithRetry(fileName, caption, extra, error);
}

void ThrowFileErrorException(std::string fileName, std::string heading, std::string extra)
{
    const int error = errno;
    ThrowFileError(fileName, heading, extra, error);
}

bool NoSuchFile(std::string fileName)
{
    const int error = errno;
    return ShowFileError(fileName, CannotOpenCaption, std::string(), error);
}

bool NoSuchFileWithRetry(std::string fileName)
{
    const int error = errno;
    return ShowFileErrorWithRetry(fileName, CannotOpenCaption, std::string(), error);
}

void ThrowNoSuchFileException(std::string fileName)
{
    const int error = errno;
    ThrowFileError(fileName, CannotOpenCaption, std::string(), error);
}

bool CannotCreateFile(std::string fileName)
{
    const int error = errno;
    return ShowFileError(fileName, CannotCreateCaption, std::string(), error);
}

bool Error(std::string message, std::string fileName, std::string extra, unsigned style)
{
    std::string text =
        fileName.empty() ? std::string() : "File:\t" + EscapeControlCharacters(fileName) + "\n\n";
    return ShowInputError(WithExtra(text + message, extra), style);
}

bool Error(std::string message, FILE*& file, std::string extra, unsigned style)
{
    Close(file);
    return ShowInputError(WithExtra(message, extra), style);
}

bool Error(std::string message, std::ifstream& stream, std::string fileName, std::string extra,
           unsigned style)
{
    std::string text =
        fileName.empty() ? std::string() : "File:\t" + EscapeControlCharacters(fileName) + "\n";
    // The line number has to be read before the close, since a closed stream has no position. A
    // stream that is not open gives a text without a line number.
    if (stream.is_open())
    {
        text += "Line:\t" + std::to_string(GetLineNumber(stream));
        stream.close();
    }
    return ShowInputError(WithExtra(text + "\n\n" + message, extra), style);
}

// With a null node the "File:" and "Near:" entries are still written, but stay empty.
bool Error(std::string message, const xercesc::DOMNode* node, std::string extra, unsigned style)
{
    std::string uri;
    std::string name;
    if (node != nullptr)
    {
        if (const xercesc::DOMDocument* document = OwnerDocument(node))
            uri =
                EscapeControlCharacters(HxLocalString(document->getDocumentURI()).GetLocalFormAsStlString());
        name = HxLocalString(node->getNodeName()).GetLocalFormAsStlString();
    }
    return ShowInputError(WithExtra("File:\t" + uri + "\nNear:\t" + name + "\n\nError:\t" + message, extra),
                          style);
}

bool ExpectedError(std::string expected, std::string found, std::string fileName, std::string extra,
                   unsigned style)
{
    std::string text =
        fileName.empty() ? std::string() : "File:\t" + EscapeControlCharacters(fileName) + "\n";
    return ShowInputError(WithExtra(text + ExpectationText(expected, found), extra), style);
}

bool Error(std::string expected, std::string found, FILE*& file, std::string extra, unsigned style)
{
    Close(file);
    return ShowInputError(WithExtra(ExpectationText(expected, found), extra), style);
}

bool Error(std::string expected, std::string found, std::ifstream& stream, std::string extra, unsigned style)
{
    if (!stream.fail() && stream.is_open())
        stream.close();
    return ShowInputError(WithExtra(ExpectationText(expected, found), extra), style);
}

// Unlike the Error functions, this hands back the box's own answer and not false.
int ValidationErrorMessage(std::string message)
{
    return Show(message, std::string(), UI::MB_ICONEXCLAMATION | UI::MB_OK);
}

// Gives the line, counted from 1, that holds the last byte read. The stream is rewound and read
// again up to its position, so the cost grows with that position; afterwards position and state
// are as before.
int GetLineNumber(std::ifstream& stream)
{
    const std::ios::iostate state = stream.rdstate();
    stream.clear();
    const std::streampos position = stream.tellg();
    if (position == std::streampos(-1))
    {
        stream.clear(state);
        return 1;
    }

    // Positions are byte offsets here (no line-end translation), so counting bytes up to the position
    // avoids asking the stream for its position after every character.
    // A line ends at LF, at CR, or at CR LF, which counts once (its LF ends no further line), as
    // the line readers take them.
    stream.seekg(0);
    int count = 1;
    bool lastEndedLine = false;
    char previous = 0;
    char c = 0;
    for (std::streamoff remaining = position; remaining > 0 && stream.get(c); --remaining)
    {
        lastEndedLine = c == '\r' || c == '\n';
        if (c == '\r' || (c == '\n' && previous != '\r'))
            ++count;
        previous = c;
    }
    // Reading may have set the end or fail flags, and seekg does nothing on a failed stream, so
    // they are cleared before the position is restored.
    stream.clear();
    stream.seekg(position);
    stream.clear(state);
    // A position right after a line end belongs to the line just read. For "a", CR, LF, "b": at
    // position 3 the count is 2 and the last byte was LF, so the answer is 1; at position 4 it is
    // 2.
    return lastEndedLine ? count - 1 : count;
}
