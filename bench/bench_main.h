// The start of the benchmarks that read or write raster maps: a failure they cannot go on from (the
// raster file support refused, a file that cannot be written) ends the program with its message and
// a failure code, never with an abort.
#pragma once

#include <cstdio>
#include <exception>

/// Answers what `body` answers, or 1 after printing "<program>: <message>" when it throws.
template <class Body> int RunBenchmark(const char* program, Body&& body)
{
    try
    {
        return body();
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
    }
    catch (...)
    {
        std::fprintf(stderr, "%s: unknown error.\n", program);
    }
    return 1;
}
