#pragma once

#include "LandweaveSDK/HxWeaveprojectFile.h"

#include <boost/function.hpp>

#include <string>
#include <utility>
#include <vector>

/// Brings a project file of an older release of a product up to the product's current file version.
///
/// A product derives from it, registers its chain of versions with the step that upgrades a file
/// from the previous version to each, and calls `Upgrade` before it opens a file. The user is asked
/// before anything changes, a backup ("<name>.bak") is kept, the steps edit the model structure and
/// the document while the file is open, and the file is saved only when every step succeeded: a
/// declined or failed upgrade leaves the file on disk as it was. Every message and question goes
/// through the message-box seam (LandweaveLib/HxMessageBox.h), so without an interactive host the
/// question is answered No and nothing changes. One object serves one file, on one thread.
class HxUpgradeProject : public LandweaveSDK::HxWeaveprojectFile
{
public:
    enum UpgradeResult
    {
        NothingToDo = 0, ///< the file is at the newest version
        Upgraded = 1,    ///< upgraded in memory, to be saved
        NotUpgraded = 2  ///< declined by the user or failed
    };

    /// Upgrades a file from the previous registered version to the next; answers false to stop the
    /// upgrade (it reports its own reason).
    using Step = boost::function<bool()>;

    /// The last registered version.
    std::string GetLatestVersion() const;

    /// Opens the file and upgrades it when it is out of date: true when it was up to date or has been
    /// upgraded and saved; false when it cannot be opened, is refused, the user declines, or a step,
    /// the structure or the save fails (each shown to the user, except a failing step).
    [[nodiscard]] bool Upgrade(const LandweaveLib::File::HxFileName& file);

protected:
    /// Registers `firstVersion` as the oldest version, without a step. `applicationName` names the
    /// product in messages; `upgradeUnversioned` makes a file without a version the oldest version
    /// before the first (every step runs), instead of the first version itself.
    HxUpgradeProject(const std::string& applicationName, const std::string& firstVersion,
                     bool upgradeUnversioned);
    ~HxUpgradeProject() override;

    /// Registers `version` as the next newer version, reached from the previous one by `step` (an
    /// empty step changes nothing).
    void AddVersion(const std::string& version, const Step& step);

    /// Opens the file and reads its version; false, after telling the user, when it cannot be
    /// parsed, has no `applicationSettings`, or has a version that is not registered.
    [[nodiscard]] bool OpenFile(const LandweaveLib::File::HxFileName& file);
    /// Upgrades the open file in memory: asks, backs the file up, reads the structure, runs the steps
    /// after the file's version, writes the structure back and stamps the newest version.
    UpgradeResult DoUpgrade();

    /// The version read from the open file; empty for a file without one when unversioned files are
    /// upgraded.
    const std::string& GetFileVersion() const { return m_FileVersion; }

private:
    [[nodiscard]] bool MakeBackup() const;
    void ShowMessage(const std::string& text) const;
    bool AskYesNo(const std::string& text) const;

    std::string m_ApplicationName;
    std::string m_FileVersion;
    bool m_UpgradeUnversioned;
    std::vector<std::pair<std::string, Step>> m_Versions;
};
