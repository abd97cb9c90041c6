#pragma once

#include "HxAnimationSettingsPresenter.h"

#include <wx/dialog.h>

#include <vector>

class wxCommandEvent;
class wxRadioButton;
class wxTextCtrl;
class HxTriStateCheckTreeCtrl;

namespace LandweaveMFCUISDK::Controls
{
class HxDirectoryBrowseCtrl;
}

/// The animation settings (dialog 219 "Animation settings"): the model's maps in a tree of check
/// boxes under "Entire model", the animation folder and the frame size. OK stores the choices in
/// the settings the caller keeps. Window thread only.
class HxAnimationSettingsDlg : public wxDialog
{
public:
    enum ControlId : int
    {
        IDD = 219,
        IDC_MAPS = 1042,
        IDC_FOLDER = 1043,
        IDC_SCREEN = 1090,
        IDC_ACTUAL_SIZE = 1091,
        IDC_CUSTOM = 1092,
        IDC_WIDTH = 1093,
        IDC_HEIGHT = 1094
    };

    /// The tree's only line when the model publishes no maps.
    static constexpr const char* NoMapsText = "The model publishes no maps.";

    /// `settings` and `controller` outlive the dialog; the controller's model must not change while
    /// it is shown.
    HxAnimationSettingsDlg(wxWindow* parent, HxAnimateMapVisitor::Settings& settings,
                           const HxModelController& controller);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    HxTriStateCheckTreeCtrl* GetTree() const { return m_Tree; }
    /// Ticks or clears the tree item at `index` in tree order (0 the root) with its subtree and brings
    /// its parents' states up to date, as a click on its check box does.
    void CheckItem(unsigned index, bool checked);
    /// The map items ticked in the tree.
    std::vector<HxAnimationSettingsPresenter::MapItem> GetTickedMaps() const;
    const std::vector<HxAnimationSettingsPresenter::MapItem>& GetMapItems() const { return m_Items; }

private:
    int GetChoice() const;
    void OnSizeChoice(wxCommandEvent& event);
    void EnableCustomEdits();

    HxAnimationSettingsPresenter m_Presenter;
    std::vector<HxAnimationSettingsPresenter::MapItem> m_Items;
    HxTriStateCheckTreeCtrl* m_Tree = nullptr;
    LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl* m_Folder = nullptr;
    wxRadioButton* m_Choices[3] = {nullptr, nullptr, nullptr};
    wxTextCtrl* m_Width = nullptr;
    wxTextCtrl* m_Height = nullptr;
    /// The custom sides as their validators exchange them with the edits.
    int m_CustomWidth = 0;
    int m_CustomHeight = 0;
};
