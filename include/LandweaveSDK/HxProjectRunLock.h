#pragma once

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxProcessLock.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

class HxLandweaveProject;
class HxModelController;

/// The claim of a run of a project on the folders its model works in, so that no two runs work in
/// one folder at once: two runs of one project, or of two project files that share a work folder,
/// whether the desktop or `landweave-run` runs them.
///
/// The work folders of a model are the folders that its command-line model blocks' WorkingDirectory
/// names; a model without such a folder works in its project file's folder. Each folder is claimed
/// through the hidden lock file `LockFileName` in it (`LandweaveLib::IO::HxProcessLock`): the claim
/// ends with the object, or with the process and the programs it started however they end, so that
/// a run that was killed leaves no claim behind once its programs are gone. The claims of one
/// process share their folders. Only runs claim: a save of the project neither claims nor is refused.
///
/// Not copyable; one thread at a time.
class HxProjectRunLock
{
public:
    /// The name of the lock file in each work folder.
    static constexpr const char* LockFileName = ".landweave.lock";

    HxProjectRunLock() = default;
    HxProjectRunLock(const HxProjectRunLock&) = delete;
    HxProjectRunLock& operator=(const HxProjectRunLock&) = delete;

    /// The work folders of `controller`'s model for the project file `projectFile`, full and
    /// normalised (a relative folder is taken from the project file's folder), each once, in order.
    /// Empty for a model without work folders whose project has no file.
    static std::vector<boost::filesystem::path>
    WorkFolders(const HxModelController& controller, const LandweaveLib::File::HxFileName& projectFile);

    /// Claims the work folders of `project`'s model for a run, making the missing ones (the run would
    /// make them). Lets go of what the object held before. Answers an empty text when every folder is
    /// claimed; when another process works in one, claims none and answers why: "Cannot run project
    /// '<project file>': another run (process N) uses its work folder '<folder>'.". A folder that may
    /// not be written and that no other run holds is left unclaimed: no run of this user can write
    /// there. A folder or lock file that cannot be made otherwise raises the error of the file system
    /// (`CreateFolders`) or of the lock (`HxProcessLock::TryLock`).
    std::string Claim(const HxLandweaveProject& project);

    /// Ends the claim; nothing when nothing is claimed.
    void Release() noexcept;

    bool IsHeld() const { return !m_Locks.empty(); }

private:
    std::vector<LandweaveLib::IO::HxProcessLock> m_Locks;
};
