/*
 * Calls GTK's file chooser functions on the native widget behind a wx dialog, looked up by name at
 * run time. Each public function resolves what it needs once, on its first call, and returns false
 * when a function or the widget is missing. Filter lists come from GTK as cells the caller frees,
 * while the filters stay the chooser's; pattern lists go the other way and belong to the filter
 * they are attached to.
 */
#include "HxToolkitFileChooser.h"

#include <wx/window.h>

#include <cstring>

#include <dlfcn.h>
#include <fnmatch.h>

namespace
{
// The toolkit's own calls, found in the toolkit library that wx already loaded: the program does not
// build against the toolkit's headers.
template <typename Function> Function ToolkitCall(const char* name)
{
    // Gives null when no loaded library has the name, so callers check before use. Nothing
    // verifies the cast: Function must match the C signature.
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

using GetFileName = char* (*)(void* chooser);
using SetCurrentName = void (*)(void* chooser, const char* name);
using Free = void (*)(void* memory);

// The toolkit's list cell and what it hands a custom filter rule, as its headers declare them.
struct ToolkitList
{
    void* data;
    ToolkitList* next;
};
struct ToolkitFilterInfo
{
    // Bit mask of the fields below that are filled in; a field whose bit is missing must not be
    // read.
    int contains;
    const char* filename;
    const char* uri;
    const char* displayName;
    const char* mimeType;
};
constexpr int kFilterFileName = 1 << 0;
constexpr int kFilterDisplayName = 1 << 2;
using FilterRule = int (*)(const ToolkitFilterInfo* info, void* data);
using ListFilters = ToolkitList* (*)(void* chooser);
using AddCustomRule = void (*)(void* filter, int needed, FilterRule rule, void* data, void (*release)(void*));
using FreeList = void (*)(ToolkitList* list);
using AskFilter = int (*)(void* filter, const ToolkitFilterInfo* info);

/// Whether the last part of the file name the toolkit hands over matches one of the patterns.
int MatchesPatternsByBytes(const ToolkitFilterInfo* info, void* data)
{
    if (info == nullptr || (info->contains & kFilterFileName) == 0 || info->filename == nullptr)
        return 0;
    const char* slash = std::strrchr(info->filename, '/');
    const char* name = slash != nullptr ? slash + 1 : info->filename;
    // A name like "README" has no dot, so fnmatch would refuse it for "*.*"; hence the separate
    // test. Letter case is ignored: "/maps/Old.ASC" is cut to "Old.ASC" and matches "*.asc".
    for (const std::string& pattern : *static_cast<const std::vector<std::string>*>(data))
        if (pattern == "*.*" || ::fnmatch(pattern.c_str(), name, FNM_CASEFOLD) == 0)
            return 1;
    return 0;
}

// GTK calls this when it drops the rule; the type has to be the one HxMatchChooserFiltersOnBytes
// allocates.
void ReleasePatterns(void* data)
{
    delete static_cast<std::vector<std::string>*>(data);
}
} // namespace

bool HxChooserFileName(wxWindow& dialog, std::string& name)
{
    static const auto getFileName = ToolkitCall<GetFileName>("gtk_file_chooser_get_filename");
    static const auto release = ToolkitCall<Free>("g_free");
    if (getFileName == nullptr || release == nullptr || dialog.GetHandle() == nullptr)
        return false;
    // GTK hands over a newly allocated string that g_free must release; null means nothing is
    // chosen, and g_free accepts it.
    char* held = getFileName(dialog.GetHandle());
    name = held != nullptr ? std::string(held) : std::string();
    release(held);
    return true;
}

bool HxSetChooserTypedName(wxWindow& dialog, const std::string& text)
{
    static const auto setCurrentName = ToolkitCall<SetCurrentName>("gtk_file_chooser_set_current_name");
    if (setCurrentName == nullptr || dialog.GetHandle() == nullptr)
        return false;
    setCurrentName(dialog.GetHandle(), text.c_str());
    return true;
}

bool HxMatchChooserFiltersOnBytes(wxWindow& dialog, const std::vector<std::vector<std::string>>& patterns)
{
    static const auto listFilters = ToolkitCall<ListFilters>("gtk_file_chooser_list_filters");
    static const auto addCustomRule = ToolkitCall<AddCustomRule>("gtk_file_filter_add_custom");
    static const auto freeList = ToolkitCall<FreeList>("g_slist_free");
    if (listFilters == nullptr || addCustomRule == nullptr || freeList == nullptr ||
        dialog.GetHandle() == nullptr)
        return false;
    ToolkitList* filters = listFilters(dialog.GetHandle());
    std::size_t i = 0;
    // Filters and patterns are walked in step until the shorter ends. Each rule gets its own heap
    // copy, since it can outlive the caller's vector, and an empty pattern list adds no rule.
    for (ToolkitList* cell = filters; cell != nullptr && i < patterns.size(); cell = cell->next, ++i)
        if (cell->data != nullptr && !patterns[i].empty())
            addCustomRule(cell->data, kFilterFileName, &MatchesPatternsByBytes,
                          new std::vector<std::string>(patterns[i]), &ReleasePatterns);
    freeList(filters);
    return true;
}

bool HxChooserFilterLists(wxWindow& dialog, int index, const std::string& path, const std::string& shown)
{
    static const auto listFilters = ToolkitCall<ListFilters>("gtk_file_chooser_list_filters");
    static const auto askFilter = ToolkitCall<AskFilter>("gtk_file_filter_filter");
    static const auto freeList = ToolkitCall<FreeList>("g_slist_free");
    if (listFilters == nullptr || askFilter == nullptr || freeList == nullptr || dialog.GetHandle() == nullptr)
        return false;
    ToolkitList* filters = listFilters(dialog.GetHandle());
    ToolkitList* cell = filters;
    // With two filters, index 2 walks off the end and leaves cell null; a negative index skips the
    // loop, so it is ruled out separately below.
    for (int i = 0; cell != nullptr && i < index; ++i)
        cell = cell->next;
    const ToolkitFilterInfo info{kFilterFileName | kFilterDisplayName, path.c_str(), nullptr, shown.c_str(),
                                 nullptr};
    const bool lists = index >= 0 && cell != nullptr && cell->data != nullptr && askFilter(cell->data, &info) != 0;
    freeList(filters);
    return lists;
}
