#include "LandweaveLib/HxFileDigest.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxContentDigest.h"

#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LandweaveLib::IO
{

namespace
{
// Files are read in pieces of this size: small enough to stay in the processor's cache between the
// read and the digest, and to cost a run only a few fresh pages of memory.
const std::size_t ReadPiece = 64 * 1024;

class HxDescriptor
{
public:
    explicit HxDescriptor(int fd) : m_Fd(fd) {}
    ~HxDescriptor()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    HxDescriptor(const HxDescriptor&) = delete;
    HxDescriptor& operator=(const HxDescriptor&) = delete;
    int Get() const { return m_Fd; }

private:
    int m_Fd;
};

// Reads the file `path` to its end; `before` and `after` get its identity when it was opened and
// when it was read through (nothing when it is no regular file that could be read).
HxFileDigest Read(const std::string& path, bool followLinks, std::optional<HxFileIdentity>& before,
                  std::optional<HxFileIdentity>& after)
{
    HxFileDigest result;
    // Never blocks on a FIFO of that name: it is refused as no regular file once it is open.
    const HxDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW)));
    if (file.Get() < 0)
    {
        // A link where none may be followed reads as ELOOP, not as a missing file.
        if (errno == ENOENT)
            result.state = HxFileDigest::Missing;
        return result;
    }
    before = HxFileIdentity::OfOpenFile(file.Get());
    if (!before || before->kind != HxFileIdentity::Regular)
    {
        before.reset();
        return result;
    }
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[ReadPiece]);
    HxContentDigest digest;
    for (;;)
    {
        const ssize_t count = ::read(file.Get(), buffer.get(), ReadPiece);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return result;
        if (count == 0)
            break;
        digest.Update(buffer.get(), static_cast<std::size_t>(count));
        result.size += static_cast<std::uint64_t>(count);
    }
    after = HxFileIdentity::OfOpenFile(file.Get());
    result.state = HxFileDigest::Regular;
    result.digest = digest.Value();
    return result;
}
} // namespace

HxFileDigest HxFileDigest::Of(const std::string& path, bool followLinks)
{
    std::optional<HxFileIdentity> before, after;
    return Read(path, followLinks, before, after);
}

HxFileDigest HxFileDigest::OfBytes(const void* data, std::size_t size)
{
    HxFileDigest result;
    result.state = Regular;
    result.size = size;
    result.digest = HxContentDigest::Of(data, size);
    return result;
}

bool HxFileDigest::SameAs(const HxFileDigest& other) const
{
    if (state != other.state)
        return false;
    if (state == Missing)
        return true;
    return state == Regular && size == other.size && digest == other.digest;
}

HxFileDigest HxFileDigests::Of(const std::string& path, bool followLinks)
{
    // Seen in this look already: as it was then.
    const auto seen = m_Entries[0].find(path);
    if (seen != m_Entries[0].end() && seen->second.look == m_Look)
        return seen->second.digest;
    if (followLinks)
    {
        const auto followed = m_Entries[1].find(path);
        if (followed != m_Entries[1].end() && followed->second.look == m_Look)
            return followed->second.digest;
    }
    // One look at the name itself: a regular file is the same file whether links are followed or
    // not; only a link to follow takes a second look, at the file it leads to.
    std::optional<HxFileIdentity> now = HxFileIdentity::Of(path, false);
    bool followed = false;
    if (now && now->kind == HxFileIdentity::Link)
    {
        if (!followLinks)
            return HxFileDigest();
        now = HxFileIdentity::Of(path, true);
        followed = true;
    }
    std::optional<HxFileIdentity> before, after;
    if (!now)
        // Missing, or not to be looked at: the reading says which, and keeps nothing.
        return Read(path, followLinks, before, after);
    if (now->kind != HxFileIdentity::Regular)
        return HxFileDigest();

    std::unordered_map<std::string, Entry>& entries = m_Entries[followed ? 1 : 0];
    const auto found = entries.find(path);
    if (found != entries.end())
    {
        if (found->second.asRead.Shows(now))
        {
            found->second.look = m_Look;
            return found->second.digest;
        }
        entries.erase(found);
    }
    HxFileAsRead asRead(m_Clock);
    const HxFileDigest digest = Read(path, followed, before, after);
    if (before)
        ++m_FilesRead;
    if (digest.state == HxFileDigest::Regular && after && after->size == digest.size &&
        asRead.End(before, after))
        entries.insert_or_assign(path, Entry{asRead, digest, m_Look, std::nullopt});
    return digest;
}

bool HxFileDigests::MayBeReplaced(const std::string& path)
{
    const auto entry = m_Entries[0].find(path);
    if (entry == m_Entries[0].end())
        return ReplacementTarget(path).has_value();
    if (!entry->second.replaceable)
        entry->second.replaceable = ReplacementTarget(path).has_value();
    return *entry->second.replaceable;
}

void HxFileDigests::Forget(const std::string& path)
{
    for (std::unordered_map<std::string, Entry>& entries : m_Entries)
        entries.erase(path);
}

std::optional<std::string> ReadRegularFileStart(const std::string& path, std::size_t maxBytes)
{
    const HxDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return std::nullopt;
    const std::optional<HxFileIdentity> identity = HxFileIdentity::OfOpenFile(file.Get());
    if (!identity || identity->kind != HxFileIdentity::Regular)
        return std::nullopt;
    std::string text(maxBytes, '\0');
    std::size_t done = 0;
    while (done < maxBytes)
    {
        const ssize_t count = ::read(file.Get(), &text[done], maxBytes - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    text.resize(done);
    return text;
}

std::optional<std::string> ReadSmallRegularFile(const std::string& path, std::size_t maxBytes)
{
    const HxDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (file.Get() < 0)
        return std::nullopt;
    const std::optional<HxFileIdentity> identity = HxFileIdentity::OfOpenFile(file.Get());
    if (!identity || identity->kind != HxFileIdentity::Regular || identity->size > maxBytes)
        return std::nullopt;
    std::string text;
    char buffer[64 * 1024];
    for (;;)
    {
        const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 || text.size() + static_cast<std::size_t>(count) > maxBytes)
            return std::nullopt;
        if (count == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

void HxFileDigests::Clear()
{
    for (std::unordered_map<std::string, Entry>& entries : m_Entries)
        entries.clear();
}

} // namespace LandweaveLib::IO
