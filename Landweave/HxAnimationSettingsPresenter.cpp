/*
 * Keeps the dialog's answers apart from the settings until OK. The constructor derives the size
 * choice from the stored width and height, and Accept checks the entered texts before it writes
 * size, folder and ticked maps back through the same reference. Items from ListMaps carry a
 * block's display text, so IsTicked and Accept turn it back into an id with BlockId to reach the
 * settings' maps.
 */
#include "HxAnimationSettingsPresenter.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxNumberValidation.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <algorithm>

namespace UI = LandweaveLib::UI;
namespace NumberValidation = LandweaveMFCUISDK::NumberValidation;

namespace
{
/// Collects the map elements of a model in the order it walks them.
class MapLister : public HxMapVisitor
{
public:
    void Visit(HxNetworkMapElement& element) override { Add(element); }
    void Visit(HxRasterMapElement& element) override { Add(element); }

    std::vector<HxAnimationSettingsPresenter::MapItem> items;

private:
    // An item needs the id of its block, so an element without a block is left out of the list.
    void Add(const HxMapElement& element)
    {
        if (element.GetModelBlock() == nullptr)
            return;
        items.push_back({HxAnimationSettingsPresenter::BlockText(element.GetModelBlock()->GetXmlID()),
                         element.GetID(), element.GetDisplayName()});
    }
};
} // namespace

HxAnimationSettingsPresenter::HxAnimationSettingsPresenter(HxAnimateMapVisitor::Settings& settings)
    : m_Settings(settings)
{
    // The choice is not stored as such; it follows from the two sides. -1 by -1 gives ActualSize,
    // 800 by 600 gives Screen, and a pair such as 800 by 601 gives Custom and replaces the default
    // texts.
    if (settings.width == -1 && settings.height == -1)
        m_Choice = ActualSize;
    else if (settings.width == 800 && settings.height == 600)
        m_Choice = Screen;
    else
    {
        m_Choice = Custom;
        m_CustomWidth = std::to_string(settings.width);
        m_CustomHeight = std::to_string(settings.height);
    }
}

std::string HxAnimationSettingsPresenter::BlockText(const std::string& blockId)
{
    std::string text = blockId;
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// Undoes BlockText for ids without blanks: 'a_b' is shown as 'a b' and comes back as 'a_b'.
std::string HxAnimationSettingsPresenter::BlockId(const std::string& blockText)
{
    std::string id = blockText;
    std::replace(id.begin(), id.end(), ' ', '_');
    return id;
}

bool HxAnimationSettingsPresenter::IsTicked(const MapItem& item) const
{
    // Uses find because operator[] would add an empty block to the caller's settings on a mere
    // query.
    const auto block = m_Settings.maps.find(BlockId(item.blockText));
    return block != m_Settings.maps.end() && block->second.count(item.id) > 0;
}

bool HxAnimationSettingsPresenter::Accept(int choice, const std::string& widthText,
                                          const std::string& heightText, const std::string& folder,
                                          const std::vector<MapItem>& ticked)
{
    int width = 0;
    int height = 0;
    std::string message;
    m_Refused = NoSide;
    if (!NumberValidation::CheckInteger(widthText, width, message))
        m_Refused = WidthSide;
    else if (!NumberValidation::CheckInteger(heightText, height, message))
        m_Refused = HeightSide;
    else if (choice == Custom)
    {
        // The width is checked first, so the division below has a divisor of at least 1. A width
        // of 5000 allows a height up to 16777216 / 5000 = 3355, while a width of 100 would allow
        // 167772 and is held to 65535.
        if (!NumberValidation::CheckInteger(widthText, MinSide, MaxSide, width, message))
            m_Refused = WidthSide;
        else if (!NumberValidation::CheckInteger(
                     heightText, MinSide, static_cast<int>(std::min<long long>(MaxSide, MaxArea / width)), height,
                     message))
            m_Refused = HeightSide;
    }
    if (m_Refused != NoSide)
    {
        UI::ShowMessageBox(message, std::string(), UI::MB_OK | UI::MB_ICONEXCLAMATION);
        return false;
    }
    m_CustomWidth = widthText;
    m_CustomHeight = heightText;
    m_Choice = choice;
    m_Settings.folder = folder;
    // Starting from an empty map leaves blocks without a ticked item with no entry.
    m_Settings.maps.clear();
    for (const MapItem& item : ticked)
        m_Settings.maps[BlockId(item.blockText)].insert(item.id);
    switch (choice)
    {
    case ActualSize:
        m_Settings.width = m_Settings.height = -1;
        break;
    case Custom:
        m_Settings.width = width;
        m_Settings.height = height;
        break;
    default:
        m_Settings.width = 800;
        m_Settings.height = 600;
        break;
    }
    return true;
}

std::vector<HxAnimationSettingsPresenter::MapItem>
HxAnimationSettingsPresenter::ListMaps(const HxModelController& controller)
{
    MapLister lister;
    controller.TraverseMaps(lister);
    // Group by block, keeping the order in which blocks first appear.
    std::vector<MapItem> grouped;
    for (const MapItem& item : lister.items)
    {
        // A block already in the result was copied whole by the loop below at its first item. The
        // order A1, B1, A2 thus becomes A1, A2, B1.
        if (std::any_of(grouped.begin(), grouped.end(),
                        [&](const MapItem& done) { return done.blockText == item.blockText; }))
            continue;
        for (const MapItem& same : lister.items)
            if (same.blockText == item.blockText)
                grouped.push_back(same);
    }
    return grouped;
}
