#pragma once
// A stand-in for the legend editor in window tests: a modal dialog that a queued button ends.

#include "../HxDialogGuiSupport.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <memory>

namespace LegendEditorTest
{
/// Hears the legend's changes and whether the editor was still open then.
class Listener : public HxMapLegend::HxLegendObserver
{
public:
    void OnLegendChanged(HxMapLegend* /*legend*/) override
    {
        ++calls;
        editorOpenWhenTold = editorOpenWhenTold || editorOpen;
    }
    int calls = 0;
    bool editorOpen = false;
    bool editorOpenWhenTold = false;
};

/// A stand-in legend editor: a modal dialog that a queued button ends. On OK the legend keeps only
/// its first `keep` classes.
struct FakeEditor
{
    int answer = wxID_OK;
    int keep = 3;
    bool gotProvider = false;
    /// Told when the editor opens and closes; may be null.
    Listener* listener = nullptr;
    /// The values the editor was given: how many there were, -1 without a provider.
    long long values = -1;

    bool operator()(wxWindow* parent, HxMapLegend& legend, std::unique_ptr<HxLegendDataProvider> provider)
    {
        gotProvider = provider != nullptr;
        values = provider ? static_cast<long long>(provider->GetNumberOfValues()) : -1;
        wxDialog dialog(parent, wxID_ANY, "Legend editor");
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(new wxButton(&dialog, wxID_OK, "OK"));
        sizer->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"));
        dialog.SetSizerAndFit(sizer);
        if (listener != nullptr)
            listener->editorOpen = true;
        const int id = answer;
        LandweaveDialogTest::Later(50, [&dialog, id] { LandweaveDialogTest::QueueButton(dialog, id); });
        const bool ok = dialog.ShowModal() == wxID_OK;
        if (ok)
            legend.SetNClasses(keep);
        if (listener != nullptr)
            listener->editorOpen = false;
        return ok;
    }
};

struct EditorGuard
{
    explicit EditorGuard(HxLegendEditing::Editor editor)
        : previous(HxLegendEditing::SetEditor(std::move(editor)))
    {
    }
    ~EditorGuard() { HxLegendEditing::SetEditor(previous); }
    HxLegendEditing::Editor previous;
};

} // namespace LegendEditorTest
