/*
 * Remembers a file's identity only if it was equal before and after reading, so that Shows can
 * later tell whether the file is still as it was read.
 */
#include "LandweaveLib/HxFileAsRead.h"

namespace LandweaveLib::IO
{

bool HxFileAsRead::End(const std::optional<HxFileIdentity>& before,
                       const std::optional<HxFileIdentity>& after)
{
    // A missing identity on either side counts as a change and also clears one kept earlier.
    if (before && after && *before == *after)
        m_Identity = after;
    else
        m_Identity.reset();
    return m_Identity.has_value();
}

bool HxFileAsRead::Shows(const std::optional<HxFileIdentity>& now) const
{
    return m_Identity && now && *now == *m_Identity && now->ChangedBefore(m_From);
}

} // namespace LandweaveLib::IO
