#include "ParceliaRun.h"

#include <iostream>

int main(int argc, char* argv[])
{
    return ParceliaProgram::RunProgram(argc, argv, std::cout, std::cerr);
}
