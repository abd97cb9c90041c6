#pragma once

#include "LandweaveLib/HxFileIdentity.h"

#include <optional>

namespace LandweaveLib::IO
{

/// A file as it was when it was read, kept beside what was read of it (a digest, a parsed record)
/// so that it is given again instead of reading the file: the moment the reading began, by the
/// clock of the owner of what was read, and the file's identity once the reading ended with the
/// file as it was when it began. What was read still shows the file while its identity stays the
/// same and its times lie before that moment (`HxFileIdentity::ChangedBefore`): a file written in
/// the tick of the file system's clock or the unit of its stamps that holds the moment may be
/// written again without its times moving.
class HxFileAsRead
{
public:
    /// A reading that begins now by `clock`, before the file is opened: whatever is written to the
    /// file from then on leaves times that do not lie before the moment.
    explicit HxFileAsRead(const HxFileClock& clock) : m_From(clock()) {}

    /// Ends the reading; `before` is the file's identity taken before it was read (as it was
    /// opened, or earlier), `after` the one taken once it was read through. Answers whether the
    /// file stayed as it was meanwhile, so that what was read may be kept with this.
    bool End(const std::optional<HxFileIdentity>& before, const std::optional<HxFileIdentity>& after);
    /// Whether what was read still shows the file whose identity is now `now`; never before `End`
    /// answered true.
    bool Shows(const std::optional<HxFileIdentity>& now) const;

private:
    HxFileMoment m_From;
    std::optional<HxFileIdentity> m_Identity;
};

} // namespace LandweaveLib::IO
