#include "HxDynamicLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
    if (segments != 0)
    {
        uint64_t end = 0;
        if (header.e_phentsize != sizeof(SegmentHeader) ||
            !EndOf(header.e_phoff, segments, sizeof(SegmentHeader), end))
            return kDamaged;
        if (end > size)
            return CutShort(size, std::max(described, end));
        described = std::max(described, end);
        std::vector<SegmentHeader> table(static_cast<std::size_t>(segments));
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
    return std::string();
}
} // namespace

bool IsLoadableLibraryFile(const std::string& path, std::string& reason)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return true;
    struct stat status;
    std::string fault;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode))
        fault = LibraryFileFault(file, static_cast<uint64_t>(status.st_size));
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
