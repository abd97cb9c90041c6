#pragma once

#include <cstddef>
#include <functional>
#include <string>

/// Cuts a program's output, handed over in pieces as it arrives, into lines. A line ends at LF, CR
/// or CR LF; a line that reaches `maxLineBytes` without an end is ended there, before a UTF-8
/// sequence that it would cut, so that a program that writes without line ends costs bounded memory
/// and each piece of its line is seen as it comes. Lines of nothing but blanks and tabs are dropped.
/// Every byte is looked at once. Not thread-safe.
class HxLineSplitter
{
public:
    using Sink = std::function<void(std::string line)>;

    explicit HxLineSplitter(std::size_t maxLineBytes);

    /// Passes each line that `size` more bytes of output end to `sink`, without its line end.
    void Feed(const char* text, std::size_t size, const Sink& sink);
    /// Passes the line not ended yet to `sink`: the output is complete.
    void Finish(const Sink& sink);

private:
    void EndLine(const Sink& sink);
    void EndFullLine(const Sink& sink);

    std::size_t m_MaxLineBytes;
    std::string m_Line;
};
