#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxGradient.h"

/// What the colour dialog decides, without its window: whether the predefined gradient of the list
/// or the edited one is chosen, and the settings of the last OK, remembered for the process.
/// Window thread.
class HxGenerateColorsModel
{
public:
    /// Source (0 the list, 1 the edited gradient), the list index and the edited gradient.
    struct Settings
    {
        int source = 0;
        int listIndex = 0;
        HxGradient edited;
    };

    static Settings& Remembered();

    /// Loads the remembered settings.
    void Open() { values = Remembered(); }
    /// The list took the focus.
    void OnListFocus() { values.source = 0; }
    /// The editor changed its gradient or took the focus.
    void OnEditorNotice() { values.source = 1; }
    /// Takes the editor's gradient, chooses and remembers.
    void Accept(const HxGradient& editorGradient);

    const HxGradient& GetChosen() const { return m_Chosen; }

    Settings values;

private:
    HxGradient m_Chosen;
};
