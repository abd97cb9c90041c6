#include "HxDynamicLoader.h"

#include "port/HxFileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LandweaveLib::Port
{

namespace
{
// The ELF machine of this build; EM_NONE, and then not compared, where it is not listed.
constexpr uint16_t kOwnMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__i386__)
    EM_386;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__s390x__)
    EM_S390;
#else
    EM_NONE;
#endif
constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

using Header = ElfW(Ehdr);
using SegmentHeader = ElfW(Phdr);
using SectionHeader = ElfW(Shdr);

// Reads exactly `bytes` at `offset`.
bool ReadAt(int file, void* data, uint64_t bytes, uint64_t offset)
{
    auto* to = static_cast<char*>(data);
    while (bytes > 0)
    {
        const ssize_t read = ::pread(file, to, bytes, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        to += read;
        bytes -= static_cast<uint64_t>(read);
        offset += static_cast<uint64_t>(read);
    }
    return true;
}

// The end of `count` entries of `size` bytes from `offset`; false when it passes 2^64.
bool EndOf(uint64_t offset, uint64_t count, uint64_t size, uint64_t& end)
{
    if (size != 0 && count > (UINT64_MAX - offset) / size)
        return false;
    end = offset + count * size;
    return true;
}

std::string CutShort(uint64_t size, uint64_t described)
{
    return "it is cut short: the file has " + std::to_string(size) + " bytes, its ELF headers describe " +
           std::to_string(described) + ".";
}

const char* const kDamaged = "its ELF headers are damaged.";
const char* const kDynamicDamaged = "its dynamic section is damaged.";

using Dynamic = ElfW(Dyn);
using Symbol = ElfW(Sym);
using BloomWord = ElfW(Addr);

// The most entries of a dynamic table that are read looking for its end; a library has a few dozen.
constexpr uint64_t kMaxDynamicEntries = 65536;
// The bytes of a hash chain read at a time while looking for the chain's last symbol.
constexpr uint64_t kChainChunk = 4096;

// The loaded segments, which the loader maps and through which it reads the tables the dynamic
// section names by address.
class LoadedImage
{
public:
    explicit LoadedImage(const std::vector<SegmentHeader>& segments)
    {
        // One whose end passes 2^64 holds nothing; sums of an address inside a segment and a length
        // inside it then never overflow.
        for (const SegmentHeader& segment : segments)
            if (segment.p_type == PT_LOAD && segment.p_vaddr <= UINT64_MAX - segment.p_filesz)
                m_Loads.push_back(&segment);
    }

    // The file offset of `bytes` bytes at `address`, when a loaded segment holds all of them from the
    // file (not from the zeros the loader adds after a segment's file part).
    bool FileOffset(uint64_t address, uint64_t bytes, uint64_t& offset) const
    {
        for (const SegmentHeader* load : m_Loads)
        {
            const uint64_t begin = load->p_vaddr;
            if (address < begin || address - begin > load->p_filesz ||
                bytes > load->p_filesz - (address - begin))
                continue;
            offset = load->p_offset + (address - begin);
            return true;
        }
        return false;
    }

    // Where the loaded segment holding `address` ends in the file; 0 when none holds it.
    uint64_t FileEndAfter(uint64_t address) const
    {
        for (const SegmentHeader* load : m_Loads)
            if (address >= load->p_vaddr && address - load->p_vaddr < load->p_filesz)
                return load->p_offset + load->p_filesz;
        return 0;
    }

private:
    std::vector<const SegmentHeader*> m_Loads;
};

// The number of symbols of the table that the GNU hash table at `address` indexes: the chains stand
// in symbol order, so the one that starts last ends at the last symbol; without any chain, the
// symbols before the hashed ones. False when the hash table or that chain runs past the loaded
// segment that holds it.
bool GnuHashSymbols(int file, const LoadedImage& image, uint64_t address, uint64_t& symbols)
{
    uint32_t head[4] = {};
    uint64_t offset = 0;
    if (!image.FileOffset(address, sizeof head, offset) || !ReadAt(file, head, sizeof head, offset))
        return false;
    const uint64_t buckets = head[0], hashedFrom = head[1], bloomWords = head[2];
    uint64_t bucketsAt = 0, chainsAt = 0;
    if (!EndOf(address + sizeof head, bloomWords, sizeof(BloomWord), bucketsAt) ||
        !EndOf(bucketsAt, buckets, sizeof(uint32_t), chainsAt) ||
        !image.FileOffset(address, chainsAt - address, offset))
        return false;
    std::vector<uint32_t> bucket(static_cast<std::size_t>(buckets));
    if (!ReadAt(file, bucket.data(), buckets * sizeof(uint32_t), offset + (bucketsAt - address)))
        return false;
    uint64_t last = 0;
    for (uint32_t first : bucket)
        last = std::max<uint64_t>(last, first);
    if (last < hashedFrom)
    {
        symbols = hashedFrom;
        return true;
    }
    // The chain of the last bucket ends with the entry whose lowest bit is set.
    uint64_t chain = 0;
    if (!EndOf(chainsAt, last - hashedFrom, sizeof(uint32_t), chain) || !image.FileOffset(chain, 0, offset))
        return false;
    const uint64_t end = image.FileEndAfter(chain);
    uint32_t values[kChainChunk / sizeof(uint32_t)];
    for (uint64_t index = last; offset < end;)
    {
        const uint64_t count = std::min<uint64_t>((end - offset) / sizeof(uint32_t), std::size(values));
        if (count == 0 || !ReadAt(file, values, count * sizeof(uint32_t), offset))
            return false;
        for (uint64_t i = 0; i < count; ++i, ++index)
            if ((values[i] & 1) != 0)
            {
                symbols = index + 1;
                return true;
            }
        offset += count * sizeof(uint32_t);
    }
    return false;
}

// The checks of the dynamic section, which the loader reads before anything else of the library:
// its table, and the string, symbol and hash tables and relocations it names, each held in the file
// by a loaded segment. A copy that stopped short but kept the file's length holds zeros there.
std::string DynamicSectionFault(int file, const std::vector<SegmentHeader>& segments)
{
    const auto found =
        std::find_if(segments.begin(), segments.end(),
                     [](const SegmentHeader& segment) { return segment.p_type == PT_DYNAMIC; });
    // Without one the loader refuses the file in its own words.
    if (found == segments.end())
        return std::string();
    const LoadedImage image(segments);
    const uint64_t entries = std::min<uint64_t>(found->p_filesz / sizeof(Dynamic), kMaxDynamicEntries);
    uint64_t offset = 0;
    if (entries == 0 || !image.FileOffset(found->p_vaddr, entries * sizeof(Dynamic), offset))
        return kDynamicDamaged;
    std::vector<Dynamic> table(static_cast<std::size_t>(entries));
    if (!ReadAt(file, table.data(), entries * sizeof(Dynamic), offset))
        return kDynamicDamaged;
    const auto end =
        std::find_if(table.begin(), table.end(), [](const Dynamic& entry) { return entry.d_tag == DT_NULL; });
    if (end == table.end())
        return kDynamicDamaged;

    // Each tag's last value counts, as with the loader.
    const auto value = [&](int64_t tag, uint64_t& to)
    {
        bool present = false;
        for (auto entry = table.begin(); entry != end; ++entry)
            if (entry->d_tag == tag)
            {
                to = entry->d_un.d_val;
                present = true;
            }
        return present;
    };
    uint64_t strings = 0, stringBytes = 1, symbols = 0, symbolSize = sizeof(Symbol);
    if (!value(DT_STRTAB, strings) || !value(DT_SYMTAB, symbols))
        return kDynamicDamaged;
    const bool sized = value(DT_STRSZ, stringBytes);
    value(DT_SYMENT, symbolSize);
    if (symbolSize != sizeof(Symbol) || stringBytes == 0 || !image.FileOffset(strings, stringBytes, offset))
        return kDynamicDamaged;
    // The names the loader reads first: the libraries needed, the library's own and its search paths.
    for (auto entry = table.begin(); sized && entry != end; ++entry)
        if ((entry->d_tag == DT_NEEDED || entry->d_tag == DT_SONAME || entry->d_tag == DT_RPATH ||
             entry->d_tag == DT_RUNPATH) &&
            entry->d_un.d_val >= stringBytes)
            return kDynamicDamaged;

    // The symbol table's length is known only from a hash table; without one, its first entry.
    uint64_t symbolCount = 1;
    uint64_t hash = 0;
    if (value(DT_GNU_HASH, hash) && !GnuHashSymbols(file, image, hash, symbolCount))
        return kDynamicDamaged;
    if (value(DT_HASH, hash))
    {
        uint32_t head[2] = {};
        uint64_t tableEnd = 0;
        if (!image.FileOffset(hash, sizeof head, offset) || !ReadAt(file, head, sizeof head, offset) ||
            !EndOf(hash + sizeof head, uint64_t{head[0]} + head[1], sizeof(uint32_t), tableEnd) ||
            !image.FileOffset(hash, tableEnd - hash, offset))
            return kDynamicDamaged;
        symbolCount = std::max<uint64_t>(symbolCount, head[1]);
    }
    uint64_t symbolEnd = 0;
    if (!EndOf(symbols, symbolCount, sizeof(Symbol), symbolEnd) ||
        !image.FileOffset(symbols, symbolEnd - symbols, offset))
        return kDynamicDamaged;

    // Tables given by address and length, which the loader reads while relocating and starting it.
    const struct
    {
        int64_t address;
        int64_t bytes;
    } ranges[] = {{DT_RELA, DT_RELASZ},
                  {DT_REL, DT_RELSZ},
                  {DT_JMPREL, DT_PLTRELSZ},
                  {DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
                  {DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
                  {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ}};
    for (const auto& range : ranges)
    {
        uint64_t address = 0, bytes = 0;
        if (!value(range.address, address))
            continue;
        value(range.bytes, bytes);
        if (!image.FileOffset(address, bytes, offset))
            return kDynamicDamaged;
    }
    return std::string();
}

// The checks of `IsLoadableLibraryFile` on the open file of `size` bytes; empty when it passes.
std::string LibraryFileFault(int file, uint64_t size)
{
    unsigned char ident[EI_NIDENT] = {};
    if (size < SELFMAG || !ReadAt(file, ident, std::min<uint64_t>(size, EI_NIDENT), 0) ||
        ident[EI_MAG0] != ELFMAG0 || ident[EI_MAG1] != ELFMAG1 || ident[EI_MAG2] != ELFMAG2 ||
        ident[EI_MAG3] != ELFMAG3)
        return "it is no shared library: the file has no ELF header.";
    if (size < sizeof(Header))
        return CutShort(size, sizeof(Header));
    if (ident[EI_CLASS] != kOwnClass)
        return std::string("it is a ") + (ident[EI_CLASS] == ELFCLASS64 ? "64" : "32") +
               "-bit library; this program is " + (kOwnClass == ELFCLASS64 ? "64" : "32") + "-bit.";
    if (ident[EI_DATA] != kOwnByteOrder)
        return "its byte order is not this machine's.";
    Header header{};
    if (!ReadAt(file, &header, sizeof header, 0))
        return kDamaged;
    if (header.e_type != ET_DYN)
        return "it is no shared library (ELF file type " + std::to_string(header.e_type) + ").";
    if (kOwnMachine != EM_NONE && header.e_machine != kOwnMachine)
        return "it is built for another machine (ELF machine " + std::to_string(header.e_machine) +
               ", this program's is " + std::to_string(kOwnMachine) + ").";

    // Counts too large for their fields stand in the first section header.
    uint64_t segments = header.e_phnum;
    uint64_t sections = header.e_shnum;
    if (header.e_shoff != 0 && (segments == PN_XNUM || sections == 0))
    {
        SectionHeader first{};
        uint64_t end = 0;
        if (header.e_shentsize != sizeof first || !EndOf(header.e_shoff, 1, sizeof first, end))
            return kDamaged;
        if (end > size)
            return CutShort(size, end);
        if (!ReadAt(file, &first, sizeof first, header.e_shoff))
            return kDamaged;
        if (segments == PN_XNUM)
            segments = first.sh_info;
        if (sections == 0)
            sections = first.sh_size;
    }

    uint64_t described = sizeof header;
    if (sections != 0)
    {
        uint64_t end = 0;
        if (header.e_shentsize != sizeof(SectionHeader) ||
            !EndOf(header.e_shoff, sections, sizeof(SectionHeader), end))
            return kDamaged;
        described = std::max(described, end);
    }
    std::vector<SegmentHeader> table;
    if (segments != 0)
    {
        uint64_t end = 0;
        if (header.e_phentsize != sizeof(SegmentHeader) ||
            !EndOf(header.e_phoff, segments, sizeof(SegmentHeader), end))
            return kDamaged;
        if (end > size)
            return CutShort(size, std::max(described, end));
        described = std::max(described, end);
        table.resize(static_cast<std::size_t>(segments));
        if (!ReadAt(file, table.data(), end - header.e_phoff, header.e_phoff))
            return kDamaged;
        for (const SegmentHeader& segment : table)
        {
            if (segment.p_filesz == 0)
                continue;
            if (!EndOf(segment.p_offset, 1, segment.p_filesz, end))
                return kDamaged;
            described = std::max(described, end);
        }
    }
    if (described > size)
        return CutShort(size, described);
    return DynamicSectionFault(file, table);
}

} // namespace

bool IsLoadableLibraryFile(const std::string& path, std::string& reason)
{
    // Neither the check nor the loader may wait on a named pipe or a device, or open a device at all.
    if (const std::string kind = LandweaveLib::port::NonRegularKindAt(path); !kind.empty())
    {
        reason = "it is not a regular file but " + kind + ".";
        return false;
    }
    // Not blocking again: the name may have changed since.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0)
        return true;
    // A file that cannot be opened or examined is left to the loader, which refuses it in its own
    // words.
    std::string fault;
    struct stat status;
    if (::fstat(file, &status) == 0)
        fault = S_ISREG(status.st_mode) ? LibraryFileFault(file, static_cast<uint64_t>(status.st_size))
                                        : "it is not a regular file but " +
                                              LandweaveLib::port::KindOfFile(status.st_mode) + ".";
    ::close(file);
    if (fault.empty())
        return true;
    reason = fault;
    return false;
}

void* OpenLibrary(const std::string& path, std::string& reason)
{
    if (!IsLoadableLibraryFile(path, reason))
        return nullptr;
    dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* text = dlerror();
        reason = text != nullptr ? text : std::string();
    }
    return handle;
}

void* FindSymbol(void* handle, const char* name)
{
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return ::dlsym(handle, name);
}

void* ModuleContaining(const void* address)
{
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0)
        return nullptr;
    // The library is loaded (the address lies in it), so asking without loading only takes a
    // reference, given back at once; the handle stays valid for as long as the library is loaded.
    void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    ::dlclose(handle);
    return handle;
}

void* FindOwnSymbol(void* handle, const char* name)
{
    void* program = nullptr;
    if (handle == nullptr)
        handle = program = ::dlopen(nullptr, RTLD_LAZY);
    void* found = nullptr;
    link_map* module = nullptr;
    if (handle != nullptr && name != nullptr && ::dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0)
    {
        void* address = ::dlsym(handle, name);
        Dl_info info{};
        link_map* owner = nullptr;
        if (address != nullptr &&
            ::dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) != 0 && owner == module)
            found = address;
    }
    if (program != nullptr)
        ::dlclose(program);
    return found;
}

void CloseLibrary(void* handle)
{
    if (handle != nullptr)
        ::dlclose(handle);
}

} // namespace LandweaveLib::Port
