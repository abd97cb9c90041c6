#include "LandweaveSDK/HxProjectRunLock.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <utility>

namespace fs = boost::filesystem;
using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HxLockHolder;
using LandweaveLib::IO::HxProcessLock;

namespace
{
/// The folder as one name for every way to it: links resolved where it exists.
fs::path RealFolder(const fs::path& folder)
{
    boost::system::error_code error;
    const fs::path real = fs::canonical(folder, error);
    return error ? folder : real;
}

/// `folders` resolved, each once, in one order for every process, so that two runs that claim the
/// same folders meet at the first.
std::vector<fs::path> RealFolders(const std::vector<fs::path>& folders)
{
    std::vector<fs::path> real;
    for (const fs::path& folder : folders)
        real.push_back(RealFolder(folder));
    std::sort(real.begin(), real.end());
    real.erase(std::unique(real.begin(), real.end()), real.end());
    return real;
}

std::string LockFile(const fs::path& folder)
{
    return (folder / HxProjectRunLock::LockFileName).string();
}
} // namespace

std::vector<fs::path> HxProjectRunLock::WorkFolders(const HxModelController& controller,
                                                    const HxFileName& projectFile)
{
    const fs::path projectFolder =
        projectFile.IsNoFile() ? fs::path() : fs::absolute(fs::path(projectFile.GetNative())).parent_path();
    std::vector<fs::path> folders;
    for (const HxElementaryModelBlock* block : controller.GetElementaryModelBlocks())
    {
        const auto* commandLine = dynamic_cast<const HxCommandLineModelWrapperBlockBase*>(block);
        if (commandLine == nullptr)
            continue;
        const HxFileName folder = commandLine->GetWorkFolder();
        if (folder.IsNoFile())
            continue;
        fs::path path(folder.GetNative());
        if (path.is_relative())
        {
            if (projectFolder.empty())
                continue;
            path = projectFolder / path;
        }
        folders.push_back(path.lexically_normal());
    }
    if (folders.empty() && !projectFolder.empty())
        folders.push_back(projectFolder.lexically_normal());
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

std::string HxProjectRunLock::Claim(const HxLandweaveProject& project)
{
    Release();
    const std::vector<fs::path> folders = WorkFolders(project.GetModelController(), project.GetFileName());
    for (const fs::path& folder : folders)
        CreateFolders(folder);
    std::vector<HxProcessLock> locks;
    for (const fs::path& folder : RealFolders(folders))
    {
        HxProcessLock lock;
        HxLockHolder holder;
        const HxProcessLock::Outcome outcome = lock.TryLock(LockFile(folder), holder);
        // In a folder that may not be written no run of this user writes either: the run goes on as
        // it would have, and fails there with its own error if it tries.
        if (outcome == HxProcessLock::NotWritable)
            continue;
        if (outcome == HxProcessLock::HeldElsewhere)
        {
            const std::string who = holder.Describe();
            return "Cannot run project '" +
                   LandweaveLib::EscapeControlCharacters(project.GetFileName().GetDisplayName()) +
                   "': another run" + (who.empty() ? std::string() : " (" + who + ")") +
                   " uses its work folder '" + LandweaveLib::EscapeControlCharacters(folder.string()) + "'.";
        }
        locks.push_back(std::move(lock));
    }
    m_Locks = std::move(locks);
    return std::string();
}

void HxProjectRunLock::Release() noexcept
{
    m_Locks.clear();
}
