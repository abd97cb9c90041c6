#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"

#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"

namespace
{
HxLegendEditing::Editor& Installed()
{
    static HxLegendEditing::Editor editor;
    return editor;
}
} // namespace

HxLegendEditing::Editor HxLegendEditing::SetEditor(Editor editor)
{
    Editor previous = std::move(Installed());
    Installed() = std::move(editor);
    return previous;
}

bool HxLegendEditing::Edit(wxWindow* parent, HxMapLegend& legend,
                           std::unique_ptr<HxLegendDataProvider> provider)
{
    // A copy, so that an editor that installs another one meanwhile does not destroy itself.
    const Editor editor = Installed();
    return editor ? editor(parent, legend, std::move(provider)) : false;
}
