/*
 * Holds the one creator through which Create makes the properties dialog, and the table logic that
 * needs no window. BuildRows turns the property map into rows and CommitEdit takes an edited text
 * back into the map. A mutex guards the creator, which is empty until SetCreator is called; Create
 * then returns null.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlgBase.h"

#include <locale>
#include <mutex>
#include <sstream>

namespace
{
// Function statics: the window part registers its creator while the library loads.
std::mutex& CreatorMutex()
{
    static std::mutex mutex;
    return mutex;
}

HxPropertiesDlgBase::Creator& TheCreator()
{
    static HxPropertiesDlgBase::Creator creator;
    return creator;
}

// Accepts a text only if all of it is one number with a decimal point, whatever the user's locale:
// "1.5" passes, while "1,5", " 12", "12 m" and an empty text fail.
bool ParseNumber(const std::string& text, double& value)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    stream >> std::noskipws >> value;
    return !stream.fail() && stream.peek() == std::char_traits<char>::eof();
}
} // namespace

HxPropertiesDlgBase::~HxPropertiesDlgBase() = default;

void HxPropertiesDlgBase::SetCreator(Creator creator)
{
    const std::lock_guard<std::mutex> lock(CreatorMutex());
    TheCreator() = std::move(creator);
}

std::unique_ptr<HxPropertiesDlgBase> HxPropertiesDlgBase::Create()
{
    Creator creator;
    {
        // Only the copy is made under the lock; the creator runs outside it and may take its time
        // or call SetCreator.
        const std::lock_guard<std::mutex> lock(CreatorMutex());
        creator = TheCreator();
    }
    return creator ? creator() : nullptr;
}

std::vector<HxPropertiesTable::Row>
HxPropertiesTable::BuildRows(const HxPropertiesDlgBase::PropertyMap& properties, bool editable)
{
    std::vector<Row> rows;
    for (const auto& entry : properties)
        rows.push_back(Row{entry.first, entry.second.GetStringValue(), !editable});
    return rows;
}

void HxPropertiesTable::CommitEdit(HxPropertiesDlgBase::PropertyMap& properties, bool editable,
                                   const std::string& name, const std::string& text)
{
    if (!editable)
        return;
    const auto found = properties.find(name);
    if (found == properties.end())
        return;
    HxProperty& property = found->second;
    double number = 0.0;
    // A numeric property that gets a text ParseNumber rejects is set from the text instead.
    if (property.IsNumeric() && ParseNumber(text, number))
        property.SetValue(number);
    else
        property.SetValue(text);
}
