#pragma once

#include <wx/panel.h>

class HxLayerWindow;

/// A docking bar of a layer window (tool bar, legend bar, overview bar, map-list bar): an AUI pane
/// of the window that re-reads the window's state on request. Window thread only.
class HxBarBase : public wxPanel
{
public:
    explicit HxBarBase(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~HxBarBase() override;

    /// The layer window whose state the bar shows (not owned); null until the window sets it when
    /// it creates its bars.
    HxLayerWindow* GetLayerWindow() const { return m_LayerWindow; }
    void SetLayerWindow(HxLayerWindow* layerWindow) { m_LayerWindow = layerWindow; }

    /// Re-reads the layer window's state and redraws the bar. Named so that it never overrides the
    /// toolkit's own repaint call.
    virtual void UpdateState() = 0;

private:
    HxLayerWindow* m_LayerWindow = nullptr;
};
