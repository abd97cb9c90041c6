// HxCsvFile: a delimited file written from the input and read record by record, counted, read again
// after `Reset` and extended by an appended record. The first byte chooses the header flag, the
// trimming and the separators; the rest is the file.
#include "FuzzSupport.h"

#include "LandweaveLib/HxCsvFile.h"

#include <cstdio>
#include <cstdlib>

using LandweaveLib::IO::HxCsvFile;

namespace
{
std::size_t ReadAll(HxCsvFile& file)
{
    std::size_t records = 0;
    while (file.ReadRecord())
        ++records;
    return records;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const separators[] = {",", ";", "\t", ",;", " ", "::"};
    const unsigned flags = data[0];
    const std::string path =
        LandweaveFuzz::WriteInputFile("input.csv", LandweaveFuzz::Text(data + 1, size - 1));

    HxCsvFile file((flags & 1) != 0, separators[(flags >> 2) % 6]);
    file.SetTrimFields((flags & 2) != 0);
    file.SetFileName(LandweaveLib::File::HxFileName(path));
    if (file.Load())
    {
        // Reading and counting take the same lines.
        const std::size_t read = ReadAll(file);
        const unsigned int counted = file.GetRecordCount();
        if (read != counted)
        {
            std::fprintf(stderr, "fuzz_csv_file: %zu records read, but GetRecordCount answers %u\n", read,
                         counted);
            std::abort();
        }
        // The file loaded a moment ago: opening it again cannot fail unless the reader is at fault.
        if (!file.Reset())
        {
            std::fprintf(stderr, "fuzz_csv_file: a file that loaded does not open again\n");
            std::abort();
        }
        if (const HxCsvFile::Record& first = file.ReadRecord())
        {
            const HxCsvFile::Record copy = first;
            if (!file.AppendRecord(copy, false) || !file.Reset())
            {
                std::fprintf(stderr, "fuzz_csv_file: a record read cannot be appended and read again\n");
                std::abort();
            }
            ReadAll(file);
        }
    }
    file.Close();
    return 0;
}
