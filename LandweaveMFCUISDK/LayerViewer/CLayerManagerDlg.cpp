/*
 * Lets the user move map layers between a pool and the collection of a window, shown as two lists.
 * HxLayerManager works on the layers themselves, which it matches by their "mapname" setting; the
 * dialog moves the list entries and passes the name on. The constructor first has the dialog
 * resource build the controls, then fills both lists. The two buttons change the collection at
 * once, not when the dialog ends.
 */
#include "LandweaveMFCUISDK/LayerViewer/CLayerManagerDlg.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <optional>

namespace
{
bool NamesLayerIn(const std::vector<HxLayer*>& layers, const std::string& name)
{
    return std::any_of(layers.begin(), layers.end(),
                       [&name](const HxLayer* layer) { return layer->GetSetting("mapname") == name; });
}

/// A layer's name as the layer holds it, kept with the entry that shows it: a name that is no UTF-8
/// is shown with its other bytes as values, and that text names no layer.
class LayerName : public wxClientData
{
public:
    explicit LayerName(std::string name) : name(std::move(name)) {}
    const std::string name;
};

void AppendLayerName(wxListBox& list, const std::string& name)
{
    // The list takes over the LayerName and deletes it together with its entry.
    list.Append(LandweaveMFCUISDK::ShownText(name), new LayerName(name));
}

/// Moves the selected entry of `from` to the end of `to`; the layer's name, or nothing without a
/// selection.
std::optional<std::string> MoveSelected(wxListBox* from, wxListBox* to)
{
    if (from == nullptr || to == nullptr || from->GetSelection() == wxNOT_FOUND)
        return std::nullopt;
    const auto selected = static_cast<unsigned>(from->GetSelection());
    const auto* kept = dynamic_cast<const LayerName*>(from->GetClientObject(selected));
    // The name is copied, since Delete destroys the LayerName that `kept` points to. An entry
    // without one falls back on its shown text.
    const std::string name = kept != nullptr ? kept->name : from->GetString(selected).utf8_string();
    from->Delete(selected);
    AppendLayerName(*to, name);
    return name;
}
} // namespace

// Follows the order of the collection and leaves out layers whose name the pool lacks: pool A, B,
// C and collection C, D, A give C, A.
std::vector<std::string> HxLayerManager::LayersInWindow(const std::vector<HxLayer*>& pool,
                                                        const HxLayerCollection& collection)
{
    std::vector<std::string> names;
    for (const HxLayer* layer : collection.GetLayers())
    {
        const std::string name = layer->GetSetting("mapname");
        if (NamesLayerIn(pool, name))
            names.push_back(name);
    }
    return names;
}

// Follows the order of the pool: pool A, B, C and collection C, D, A leave B.
std::vector<std::string> HxLayerManager::AvailableLayers(const std::vector<HxLayer*>& pool,
                                                         const HxLayerCollection& collection)
{
    std::vector<std::string> names;
    for (const HxLayer* layer : pool)
    {
        const std::string name = layer->GetSetting("mapname");
        if (!NamesLayerIn(collection.GetLayers(), name))
            names.push_back(name);
    }
    return names;
}

// Appends the first layer of the pool with this name, or returns false if there is none. The pool
// keeps its entry, so the layer is then in both vectors, and AddRef gives the collection a
// reference of its own.
bool HxLayerManager::Add(const std::vector<HxLayer*>& pool, HxLayerCollection& collection,
                         const std::string& name)
{
    const auto found =
        std::find_if(pool.begin(), pool.end(),
                     [&name](const HxLayer* layer) { return layer->GetSetting("mapname") == name; });
    if (found == pool.end())
        return false;
    (*found)->SetLayerCollection(&collection);
    collection.GetLayers().push_back(*found);
    (*found)->AddRef();
    return true;
}

bool HxLayerManager::Remove(HxLayerCollection& collection, const std::string& name)
{
    std::vector<HxLayer*>& layers = collection.GetLayers();
    const auto found =
        std::find_if(layers.begin(), layers.end(),
                     [&name](const HxLayer* layer) { return layer->GetSetting("mapname") == name; });
    if (found == layers.end())
        return false;
    // The pointer is taken before the erase, which invalidates `found`. Release comes last, when
    // the collection no longer holds the pointer whose reference it gives up.
    HxLayer* layer = *found;
    layers.erase(found);
    layer->Release();
    return true;
}

void LandweaveMFCUISDK::Resources::BuildLayerManagerDialog(void* window)
{
    // A void pointer keeps no type, so the caller must pass exactly a wxDialog pointer, as the
    // constructor does with its cast.
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Layer manager");
    const auto column = [dialog](const char* title, int id)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(dialog, wxID_ANY, title), 0, wxBOTTOM, 4);
        // GetAvailableList and GetInWindowList find the lists again by these ids. MoveSelected
        // relies on single selection when it calls GetSelection.
        sizer->Add(new wxListBox(dialog, id, wxDefaultPosition, wxSize(180, 200), 0, nullptr, wxLB_SINGLE), 1,
                   wxEXPAND);
        return sizer;
    };
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // The spacers above and below share the spare height, which keeps the buttons in the middle.
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(dialog, CLayerManagerDlg::IDC_ADD, "Add >>"), 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(new wxButton(dialog, CLayerManagerDlg::IDC_REMOVE, "<< Remove"), 0, wxEXPAND);
    buttons->AddStretchSpacer();
    auto* content = new wxBoxSizer(wxHORIZONTAL);
    content->Add(column("Available layers:", CLayerManagerDlg::IDC_AVAILABLE), 1, wxEXPAND);
    content->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    content->Add(column("Layers in the window:", CLayerManagerDlg::IDC_IN_WINDOW), 1, wxEXPAND);
    LandweaveMFCUISDK::DialogViews::FinishOkCancel(*dialog, content);
}

CLayerManagerDlg::CLayerManagerDlg(wxWindow* parent, const std::vector<HxLayer*>* pool,
                                   HxLayerCollection* collection)
    : wxDialog(parent, IDD, "Layer manager"), m_Pool(pool), m_Collection(collection)
{
    // The language resources may bring a layout of their own; the library's is the default.
    const void* found = LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, IDD);
    if (found == nullptr)
        found = LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, IDD,
                                                          LandweaveMFCUISDK::MFCUtils::GetLibraryModule());
    if (const auto* resource = static_cast<const HxDialogResource*>(found))
        resource->build(static_cast<wxDialog*>(this));
    // The lists exist only after the builder has run. Without a layout, or with one that lacks a
    // list, the getter gives null and that list is not filled.
    if (m_Pool != nullptr && m_Collection != nullptr)
    {
        if (wxListBox* inWindow = GetInWindowList())
            for (const std::string& name : HxLayerManager::LayersInWindow(*m_Pool, *m_Collection))
                AppendLayerName(*inWindow, name);
        if (wxListBox* available = GetAvailableList())
            for (const std::string& name : HxLayerManager::AvailableLayers(*m_Pool, *m_Collection))
                AppendLayerName(*available, name);
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_ADD);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, IDC_REMOVE);
}

wxListBox* CLayerManagerDlg::GetAvailableList() const
{
    // Null both when no child has the id and when that child is no list box.
    return dynamic_cast<wxListBox*>(FindWindow(IDC_AVAILABLE));
}

wxListBox* CLayerManagerDlg::GetInWindowList() const
{
    return dynamic_cast<wxListBox*>(FindWindow(IDC_IN_WINDOW));
}

void CLayerManagerDlg::OnAdd()
{
    const std::optional<std::string> name = MoveSelected(GetAvailableList(), GetInWindowList());
    // The entry has already moved between the lists here. Without a selection there is no name,
    // and the collection stays as it is.
    if (name && m_Pool != nullptr && m_Collection != nullptr)
        HxLayerManager::Add(*m_Pool, *m_Collection, *name);
}

void CLayerManagerDlg::OnRemove()
{
    const std::optional<std::string> name = MoveSelected(GetInWindowList(), GetAvailableList());
    if (name && m_Collection != nullptr)
        HxLayerManager::Remove(*m_Collection, *name);
}
