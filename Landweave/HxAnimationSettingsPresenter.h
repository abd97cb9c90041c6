#pragma once

#include "HxAnimateMapVisitor.h"

#include <string>
#include <vector>

class HxModelController;

/// The choices of the animation settings dialog without the window: the frame-size choice, the
/// custom size, the folder and which maps are ticked, read from and stored into the settings the
/// caller keeps. The dialog hands it the ticked map elements, never its controls. Window thread only.
class HxAnimationSettingsPresenter
{
public:
    /// The frame-size choice, in the order of the radio buttons.
    enum SizeChoice : int
    {
        Screen = 0,
        ActualSize = 1,
        Custom = 2
    };

    /// A map element as the dialog's tree shows it: under its block's item, whose text is the
    /// block id with blanks for '_'.
    struct MapItem
    {
        std::string blockText;
        HxMapElement::MapID id;
        std::string displayName;
    };

    /// Reads the choice, the custom size (1024 × 768 unless the settings hold a custom one) and the
    /// folder from `settings`, which must outlive the presenter.
    explicit HxAnimationSettingsPresenter(HxAnimateMapVisitor::Settings& settings);

    int GetSizeChoice() const { return m_Choice; }
    const std::string& GetCustomWidthText() const { return m_CustomWidth; }
    const std::string& GetCustomHeightText() const { return m_CustomHeight; }
    const std::string& GetFolder() const { return m_Settings.folder; }
    /// Whether the custom size's edits take input under `choice`.
    static bool AreCustomEditsEnabled(int choice) { return choice == Custom; }
    /// Whether the item is ticked when the dialog opens.
    bool IsTicked(const MapItem& item) const;

    /// The custom frame's sides: a GIF's sides are 16-bit.
    static constexpr int MinSide = 1;
    static constexpr int MaxSide = 65535;
    /// The largest custom frame in pixels (4096 × 4096): a frame is drawn, reduced and encoded in
    /// memory at several bytes a pixel, on every pass.
    static constexpr long long MaxArea = 16777216;
    /// The side of the custom size that OK refused.
    enum Side : int
    {
        NoSide = 0,
        WidthSide = 1,
        HeightSide = 2
    };

    /// OK: both custom sides must be integers, else "Please enter an integer." is shown and false
    /// answered with nothing stored. With the custom choice the width must lie in 1 to 65535 and
    /// the height in 1 to 65535 and to the most that keeps the frame within `MaxArea` pixels, else
    /// the range message ("Please enter an integer between 1 and 65535.") is shown and false
    /// answered. Otherwise the settings take the folder, the ticked maps and the size of `choice`.
    bool Accept(int choice, const std::string& widthText, const std::string& heightText,
                const std::string& folder, const std::vector<MapItem>& ticked);
    /// The side refused by the last `Accept`, for the focus.
    Side GetRefusedSide() const { return m_Refused; }

    /// The model's map elements in the order the model walks them, grouped by block.
    static std::vector<MapItem> ListMaps(const HxModelController& controller);
    /// A block's item text: the block id with blanks for '_'.
    static std::string BlockText(const std::string& blockId);
    /// The block id of an item text: blanks turned into '_'.
    static std::string BlockId(const std::string& blockText);

private:
    HxAnimateMapVisitor::Settings& m_Settings;
    int m_Choice = Screen;
    std::string m_CustomWidth = "1024";
    std::string m_CustomHeight = "768";
    Side m_Refused = NoSide;
};
