// Writes the sample land-system project: a valley of four land systems that supply three services,
// with two driving-factor maps, a nature reserve, a region map, legends and a demand that grows for
// crops and livestock and falls for timber.
//
//   make-land-systems-sample [--rows N] [--cols N] [--years N] [--seed N] [--demand-scale N] FOLDER
//
// Without options it writes the project committed in samples/land-systems; the same options always
// give the same files, byte for byte. --demand-scale multiplies the demand after the start year
// (3 or more: a demand the valley cannot meet).

#include "LandSystemsSample.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace
{

int Usage()
{
    std::cerr << "usage: make-land-systems-sample [--rows N] [--cols N] [--years N] [--seed N] "
                 "[--demand-scale N] FOLDER\n";
    return 1;
}

bool ParseNumber(const std::string& text, unsigned long long& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18)
        return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    LandSystemsSample::Options options;
    std::string folder;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument.compare(0, 2, "--") == 0)
        {
            unsigned long long value = 0;
            if (i + 1 >= argc || !ParseNumber(argv[i + 1], value))
                return Usage();
            ++i;
            if (argument == "--rows" && value <= 10000)
                options.rows = static_cast<int>(value);
            else if (argument == "--cols" && value <= 10000)
                options.cols = static_cast<int>(value);
            else if (argument == "--years" && value <= 1000)
                options.years = static_cast<int>(value);
            else if (argument == "--seed")
                options.seed = value;
            else if (argument == "--demand-scale" && value >= 1 && value <= 1000)
                options.demandScale = static_cast<int>(value);
            else
                return Usage();
        }
        else if (folder.empty())
            folder = argument;
        else
            return Usage();
    }
    if (folder.empty())
        return Usage();
    try
    {
        const auto written = LandSystemsSample::Write(options, folder);
        std::cout << "Wrote " << written.size() << " files of the sample land-system project into " << folder
                  << "\n";
    }
    catch (const std::exception& error)
    {
        std::cerr << "make-land-systems-sample: " << error.what() << "\n";
        return 2;
    }
    return 0;
}
