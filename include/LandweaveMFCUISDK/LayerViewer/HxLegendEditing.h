#pragma once

#include <functional>
#include <memory>
#include <string>

class HxLegendDataProvider;
class HxMapLegend;
class wxWindow;

/// How the legend list and the import dialog open the legend editor: on a copy of a legend, with
/// the values of a layer's provider (null for none) that the editor owns from then on. The editor
/// answers true when it ended with OK; the legend then holds the edited classes.
///
/// The legend editor dialog installs itself here; without an editor, editing answers false and
/// changes nothing. Window thread only.
class HxLegendEditing
{
public:
    using Editor = std::function<bool(wxWindow* parent, HxMapLegend& legend,
                                      std::unique_ptr<HxLegendDataProvider> provider)>;

    /// Installs `editor` (empty: none) and answers the previous one.
    static Editor SetEditor(Editor editor);
    static bool Edit(wxWindow* parent, HxMapLegend& legend, std::unique_ptr<HxLegendDataProvider> provider);

    /// Writes an edited `legend` to the legend file `fileName` (a bare name lives in the legends
    /// folder). When that fails, the user is told once which file and why (the system's reason) and
    /// the answer is false: the file keeps what it held, and the caller leaves its legend as it was.
    /// Throws as `HxMapLegend::Write` when a bare name needs a legends folder and none is chosen.
    [[nodiscard]] static bool WriteEdited(HxMapLegend& legend, const std::string& fileName);
};
