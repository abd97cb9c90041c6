#pragma once

#include <string>

class wxWindow;

/// Asks the user for a folder through the folder prompt of the message-box seam, titled "Select
/// directory" and starting in the user's home folder. A chosen path that is not a folder asks "The
/// path entered is not valid! Continue ?": No shows the prompt again, Yes gives up. Window thread
/// only.
class CFolderDialog
{
public:
    /// The parent owns the prompt while it shows; none without a parent.
    explicit CFolderDialog(wxWindow* parent = nullptr);
    virtual ~CFolderDialog();

    /// IDOK (1) when a folder was chosen (`GetFolderPath`), IDCANCEL (2) when the prompt answered
    /// without a path, −1 when the user cancelled or gave up on an invalid path.
    virtual int DoModal();

    /// The chosen folder; empty until one is chosen.
    const std::string& GetFolderPath() const { return m_FolderPath; }
    /// Where the prompt starts; the user's home folder unless set before `DoModal`.
    void SetInitialSelection(const std::string& folder) { m_InitialSelection = folder; }
    const std::string& GetInitialSelection() const { return m_InitialSelection; }
    const std::string& GetTitle() const { return m_Title; }

protected:
    /// Called as the prompt opens: it starts at the initial selection when there is one.
    virtual void OnInitialized();
    /// A chosen path that is no folder: asks whether to give up. 0 (Yes) closes the prompt, 1 (No)
    /// keeps it open.
    virtual int OnValidateFailed(const std::string& path);
    /// The prompt's selection changed; nothing to do.
    virtual void OnSelChanged(const std::string& path);

private:
    [[maybe_unused]] wxWindow* m_Owner;
    std::string m_Title = "Select directory";
    std::string m_FolderPath;
    std::string m_InitialSelection;
    /// The folder the prompt shows first, set by `OnInitialized`.
    std::string m_StartFolder;
};
