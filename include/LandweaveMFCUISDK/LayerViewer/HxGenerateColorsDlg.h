#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateColorsModel.h"

#include <wx/dialog.h>

class HxGradientEditorCtrl;
class HxGradientListBox;

/// The colour dialog (106): a predefined gradient from a list or a gradient of one's own from the
/// editor. The caller reads `GetChosenGradient` after OK. Window thread.
class HxGenerateColorsDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 106;
    static constexpr int IDC_SOURCE_LIST = 1141;
    static constexpr int IDC_SOURCE_EDITED = 1142;
    static constexpr int IDC_GRADIENTS = 1143;
    static constexpr int IDC_EDITOR = 1144;

    HxGenerateColorsDlg(int classes, wxWindow* parent);

    const HxGradient& GetChosenGradient() const { return m_Model.GetChosen(); }
    HxGenerateColorsModel& GetModel() { return m_Model; }
    HxGradientListBox* GetList() const { return m_List; }
    HxGradientEditorCtrl* GetEditor() const { return m_Editor; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    HxGenerateColorsModel m_Model;
    HxGradientListBox* m_List = nullptr;
    HxGradientEditorCtrl* m_Editor = nullptr;
};
