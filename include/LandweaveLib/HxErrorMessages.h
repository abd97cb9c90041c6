#pragma once

#include <xercesc/dom/DOMNode.hpp>

#include <cstdio>
#include <fstream>
#include <string>

// Uniform error texts and the boxes that show them. Every text argument is UTF-8. Boxes go through
// the message-box seam (LandweaveLib/HxMessageBox.h): without a host they are written to stderr and
// answered at once. The boxes of the input-error functions have an empty caption, which stands for
// the application's own title. The names these texts show (files, folders, documents) have their
// control characters escaped (`LandweaveLib::EscapeControlCharacters`).
//
// The file-error functions show the system's text for the last error (`errno`). Call them right
// after the failed file operation, before anything else can change it; they read it first.

/// The system's text for the errno-style `code`, followed by a line end; empty when the system has
/// no text for the code. The system's texts have no place for `insert`; it is accepted for callers
/// written for systems whose texts do.
std::string FormatError(std::string insert, unsigned long code);

/// Shows, under `caption` with an error icon and an OK button (style 0x10):
/// "File:\n\t" name, "\n\nCurrent working directory:\n\t" folder, "\n\nError:\n\t" the system's
/// text for the last error, and "\n\n" `extra` when `extra` is not empty. Always answers false.
bool FileError(std::string fileName, std::string caption, std::string extra);

/// The same text under `caption` with an exclamation icon and the buttons Retry and Cancel (style
/// 0x35); true exactly when the user chose Retry (never without a host).
bool FileErrorWithRetry(std::string fileName, std::string caption, std::string extra);

/// Throws `HxTextException` with `heading`, "\n\nFile:\n\t" name and the rest of the file-error text.
[[noreturn]] void ThrowFileErrorException(std::string fileName, std::string heading, std::string extra);

/// `FileError(fileName, "Error: Cannot open file", "")`.
bool NoSuchFile(std::string fileName);
/// `FileErrorWithRetry(fileName, "Error: Cannot open file", "")`.
bool NoSuchFileWithRetry(std::string fileName);
/// `ThrowFileErrorException(fileName, "Error: Cannot open file", "")`.
[[noreturn]] void ThrowNoSuchFileException(std::string fileName);
/// `FileError(fileName, "Error: Cannot create file", "")`.
bool CannotCreateFile(std::string fileName);

// Input errors. Each shows its text with the caller's `style` and answers false, so that a reader can
// return the call as its own failure result.

/// ["File:\t" name "\n\n"] message ["\n" extra].
bool Error(std::string message, std::string fileName, std::string extra, unsigned style);
/// message ["\n" extra]; an open `file` is closed and set to null first.
bool Error(std::string message, FILE*& file, std::string extra, unsigned style);
/// ["File:\t" name "\n"] ["Line:\t" line of the read position, when the stream has an open file,
/// which is then closed] "\n\n" message ["\n" extra].
bool Error(std::string message, std::ifstream& stream, std::string fileName, std::string extra,
           unsigned style);
/// "File:\t" document URI "\nNear:\t" node name "\n\nError:\t" message ["\n" extra]; a null node
/// leaves URI and name empty.
bool Error(std::string message, const xercesc::DOMNode* node, std::string extra, unsigned style);

/// ["File:\t" name "\n"] the expectation text ["\n" extra]. The expectation text is
/// "Expected 'a' instead of 'b'": an expected or found text longer than 16 bytes goes on its own line
/// after a tab, and a line break comes before "instead of" when both together are longer than 24.
bool ExpectedError(std::string expected, std::string found, std::string fileName, std::string extra,
                   unsigned style);
/// The expectation text ["\n" extra]; an open `file` is closed and set to null first.
bool Error(std::string expected, std::string found, FILE*& file, std::string extra, unsigned style);
/// The expectation text ["\n" extra]; the stream is closed first unless it is in a failed state.
bool Error(std::string expected, std::string found, std::ifstream& stream, std::string extra, unsigned style);

/// Shows `message` with an exclamation icon and an OK button (style 0x30); answers the button pressed.
int ValidationErrorMessage(std::string message);

/// The line (from 1) of the character just before the stream's read position; a position right
/// after a line end (or between the CR and LF of one) reports the line that it ended. LF, CR and
/// CR LF each end one line. The stream is left at that position, in the state
/// it was in (a failed stream reports the line of its position too).
int GetLineNumber(std::ifstream& stream);
