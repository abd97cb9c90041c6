// A child program for the tests of the child-process class. The first argument selects what it does:
//   echo ARGS...          writes its further arguments joined by '|' and a line feed
//   pwd                   writes its working folder
//   exit CODE OUT ERR     writes OUT to standard output and ERR to standard error, ends with CODE
//   flood LINES CODE      writes LINES numbered lines to standard output and to standard error by turns
//                         in blocks of 100 lines, then ends with CODE
//   block BYTES           writes BYTES letters to standard output in one write
//   nul                   writes "ab", a NUL byte and "cd" in one write
//   cat                   copies standard input to standard output until its end
//   sleep [err]           writes "ready" (to standard error with "err") and waits for ever
//   family PIDFILE        starts a second process that waits for ever and writes its id to PIDFILE, then
//                         writes "ready" and waits for ever itself
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <limits.h>
#include <unistd.h>

namespace
{
void WriteAll(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0)
    {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            std::exit(100);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

std::string Line(const char* stream, int number)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%s %06d\n", stream, number);
    return buffer;
}

[[noreturn]] void WaitForEver()
{
    for (;;)
        ::pause();
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "echo")
    {
        std::string text;
        for (int i = 2; i < argc; ++i)
            text += (i > 2 ? "|" : "") + std::string(argv[i]);
        WriteAll(1, text + "\n");
        return 0;
    }
    if (mode == "pwd")
    {
        char folder[PATH_MAX];
        if (!::getcwd(folder, sizeof(folder)))
            return 101;
        WriteAll(1, folder);
        return 0;
    }
    if (mode == "exit" && argc == 5)
    {
        WriteAll(1, argv[3]);
        WriteAll(2, argv[4]);
        return std::atoi(argv[2]);
    }
    if (mode == "flood" && argc == 4)
    {
        const int lines = std::atoi(argv[2]);
        for (int first = 0; first < lines; first += 100)
        {
            std::string out, err;
            for (int i = first; i < lines && i < first + 100; ++i)
            {
                out += Line("out", i);
                err += Line("err", i);
            }
            WriteAll(1, out);
            WriteAll(2, err);
        }
        return std::atoi(argv[3]);
    }
    if (mode == "block" && argc == 3)
    {
        WriteAll(1, std::string(static_cast<size_t>(std::atoi(argv[2])), 'x'));
        return 0;
    }
    if (mode == "nul")
    {
        WriteAll(1, std::string("ab\0cd", 5));
        return 0;
    }
    if (mode == "cat")
    {
        char buffer[4096];
        for (;;)
        {
            const ssize_t count = ::read(0, buffer, sizeof(buffer));
            if (count == 0)
                return 0;
            if (count < 0)
            {
                if (errno == EINTR)
                    continue;
                return 102;
            }
            WriteAll(1, std::string(buffer, static_cast<size_t>(count)));
        }
    }
    if (mode == "sleep")
    {
        WriteAll(argc > 2 && std::string(argv[2]) == "err" ? 2 : 1, "ready\n");
        WaitForEver();
    }
    if (mode == "family" && argc == 3)
    {
        const pid_t second = ::fork();
        if (second < 0)
            return 103;
        if (second == 0)
            WaitForEver();
        const std::string pidFile = argv[2];
        const std::string temporary = pidFile + ".tmp";
        FILE* file = std::fopen(temporary.c_str(), "w");
        if (!file)
            return 104;
        std::fprintf(file, "%d", static_cast<int>(second));
        std::fclose(file);
        std::rename(temporary.c_str(), pidFile.c_str());
        WriteAll(1, "ready\n");
        WaitForEver();
    }
    WriteAll(2, "unknown mode\n");
    return 99;
}
