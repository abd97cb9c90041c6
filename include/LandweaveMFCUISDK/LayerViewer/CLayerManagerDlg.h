#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class HxLayer;
class HxLayerCollection;
class wxListBox;

/// What the layer manager does with a window's pool of available layers and its collection,
/// without a window. Names are the layers' "mapname", compared exactly.
namespace HxLayerManager
{
/// The names of the window's layers that the pool holds under their name, in window order.
std::vector<std::string> LayersInWindow(const std::vector<HxLayer*>& pool,
                                        const HxLayerCollection& collection);
/// The names of the pool's layers that name no layer of the window, in pool order.
std::vector<std::string> AvailableLayers(const std::vector<HxLayer*>& pool,
                                         const HxLayerCollection& collection);
/// Appends the first pool layer of that name to the collection and takes a reference of it; false,
/// changing nothing, when the pool has none.
bool Add(const std::vector<HxLayer*>& pool, HxLayerCollection& collection, const std::string& name);
/// Takes the first layer of that name out of the collection and gives the reference back that
/// adding took; false when the collection has none.
bool Remove(HxLayerCollection& collection, const std::string& name);
} // namespace HxLayerManager

/// The layer manager: moves layers between a window's pool of available layers (list 1001) and the
/// window (list 1002). The pool and the collection are not owned. Window thread only.
class CLayerManagerDlg : public wxDialog
{
public:
    static constexpr int IDD = 249;
    static constexpr int IDC_AVAILABLE = 1001;
    static constexpr int IDC_IN_WINDOW = 1002;
    static constexpr int IDC_ADD = 1003;
    static constexpr int IDC_REMOVE = 1004;

    CLayerManagerDlg(wxWindow* parent, const std::vector<HxLayer*>* pool, HxLayerCollection* collection);

    /// Moves the selected entry of 1001 to the window; nothing without a selection.
    void OnAdd();
    /// Moves the selected entry of 1002 back to the pool; nothing without a selection.
    void OnRemove();

    wxListBox* GetAvailableList() const;
    wxListBox* GetInWindowList() const;

private:
    const std::vector<HxLayer*>* m_Pool;
    HxLayerCollection* m_Collection;
};

namespace LandweaveMFCUISDK::Resources
{
/// Builds the layer manager (249) into a `wxDialog`.
void BuildLayerManagerDialog(void* dialog);
} // namespace LandweaveMFCUISDK::Resources
