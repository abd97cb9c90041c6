// Stands in for the HDF5 reader program in the tests of its caller: instead of reading the file it
// answers as the file's first word says, for the commands of the real program.
//   valid       a well-formed answer: rank 4, or the values {7, 8} of extents {1, 1, 1, 2}
//   killed      the start of an answer, then it is killed
//   exit        a well-formed answer, then exit code 3
//   truncated   an answer that ends within the values
//   long        a well-formed answer with one byte more
//   magic       an answer with another magic
//   status      an unknown status
//   rank        the values of a rank-5 array for any rank asked
//   huge        extents of 2^40 values, and values on until the pipe breaks
//   silent      the start of an answer, then it waits for ever
#include "HxHdfReadStream.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace Stream = LandweaveLib::IO::HdfReadStream;

namespace
{
void Write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
        if (written <= 0)
            _exit(100);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

template <class T> void Put(T value)
{
    Write(&value, sizeof(value));
}

void Values(const std::vector<std::uint64_t>& extents, const std::vector<double>& values)
{
    Put(static_cast<std::uint32_t>(extents.size()));
    for (std::uint64_t extent : extents)
        Put(extent);
    Write(values.data(), values.size() * sizeof(double));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const bool rankCommand = std::strcmp(argv[1], Stream::RankCommand) == 0;
    std::string word;
    std::ifstream(argv[2]) >> word;

    Write(word == "magic" ? "LWH4" : Stream::Magic, sizeof(Stream::Magic));
    if (word == "killed")
        ::kill(::getpid(), SIGKILL);
    if (word == "silent")
    {
        for (;;)
            ::pause();
    }
    if (rankCommand)
    {
        Put(std::int32_t(4));
        if (word == "long")
            Put('x');
        return word == "exit" ? 3 : 0;
    }
    Put(word == "status" ? std::int32_t(7) : Stream::Read);
    if (word == "status")
        return 0;
    if (word == "rank")
        Values({1, 1, 1, 1, 2}, {7, 8});
    else if (word == "huge")
    {
        Put(std::uint32_t(4));
        for (std::uint64_t extent : {1024u, 1024u, 1024u, 1024u})
            Put(extent);
        // Far more than a pipe holds: the caller refuses the extents and stops reading midway.
        const std::vector<double> block(1 << 16, 0.0);
        for (;;)
            Write(block.data(), block.size() * sizeof(double));
    }
    else if (word == "truncated")
    {
        Put(std::uint32_t(4));
        for (std::uint64_t extent : {1, 1, 1, 2})
            Put(extent);
        Put(7.0);
    }
    else
        Values({1, 1, 1, 2}, {7, 8});
    if (word == "long")
        Put('x');
    return word == "exit" ? 3 : 0;
}
