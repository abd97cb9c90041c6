#pragma once

#include "LandweaveLib/HxMessageBox.h"

#include <functional>

class wxDialog;

namespace LandweaveMFCUISDK
{

/// The message-box seam of the desktop: boxes and questions as modal wx dialogs with the buttons,
/// icon and default button of the style, the folder prompt as a directory dialog, the file prompt as a
/// file dialog. A dialog is always
/// shown on the window thread; a worker that asks waits until the window thread has the answer and
/// never touches wx itself. When the application is gone before the dialog could be shown, the
/// worker gets the headless handler's answer. The host installs it with `SetMessageBoxHandler`.
class HxWxMessageBoxHandler : public LandweaveLib::UI::HxMessageBoxHandler
{
public:
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) override;
    bool BrowseForFolder(const std::string& title, std::string& folder) override;
    /// A file dialog: an existing file for open (with `OFN_FILEMUSTEXIST`), the overwrite question for
    /// save (with `OFN_OVERWRITEPROMPT`); a chosen name without extension gets the default one.
    bool PromptForFile(const LandweaveLib::UI::HxFilePrompt& prompt, std::string& fileName,
                       int& filterIndex) override;
    /// The toolkit's colour dialog.
    bool PromptForColour(uint32_t& colour) override;
    /// A person answers.
    bool IsInteractive() const override { return true; }

    /// Called on the window thread with every dialog of this handler once its modal loop runs; tests
    /// end the dialog from here. Empty: none.
    static void SetShownHook(std::function<void(wxDialog&)> hook);
};

} // namespace LandweaveMFCUISDK
