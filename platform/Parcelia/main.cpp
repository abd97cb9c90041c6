#include "ParceliaRun.h"

#include <iostream>
#include <limits>

#include <malloc.h>

int main(int argc, char* argv[])
{
    // A run's large buffers follow one another: the text of a map, its values, the suitabilities, the
    // year's scores. Kept in the heap instead of being given back to the system, the pages of a freed
    // buffer serve the next one without being faulted in and cleared again. These are hints: a refused
    // one costs only that time.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    return ParceliaProgram::RunProgram(argc, argv, std::cout, std::cerr);
}
