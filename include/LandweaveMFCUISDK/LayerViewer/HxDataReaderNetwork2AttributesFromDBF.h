#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"

#include "LandweaveLib/HxNetwork2.h"

#include <memory>
#include <string>

/// Reads the style table of a standard point layer (the shape file's stem followed by
/// "_styles.dbf") into label groups and label texts of the layer's network. Record i styles node i:
/// it gets a group of its own holding the node, with the group properties "COLOR" (from "Fontcolor"
/// "r,g,b" as six hexadecimal digits "rrggbb"), "FONTNAME" ("Font"), "FONTSIZE" ("Fontsize"),
/// "FONTWEIGHT" 400, "FONTITALIC" 0, "FONTUNDERLINED" 0, "PLACEMENTX" "right", "PLACEMENTY"
/// "middle", "PLACEMENTANGLE" ("Angle" × 10) and "ICON" left unset, and the node property "TEXT"
/// ("LABELTEXT"). Records beyond the nodes are skipped; a missing column, or a "Fontcolor" that is
/// not three numbers from 0 to 255, leaves its properties unset. Texts are stored as texts: the
/// process-wide parse-text-as-number switch of `HxProperty` is neither read nor changed.
///
/// The caller holds the network's lock when other threads share the network. Window thread.
class HxDataReaderNetwork2AttributesFromDBF : public HxDataReaderNetwork2
{
public:
    explicit HxDataReaderNetwork2AttributesFromDBF(const std::string& tableFile);
    ~HxDataReaderNetwork2AttributesFromDBF() override;

    /// Deletes the network that `Read` made.
    void ReleaseData() override;
    /// Makes a new, empty network, keeps it as the reader's own (deleting the former) and reads
    /// into it.
    [[nodiscard]] bool Read(HxNetwork2*& network, int flag) override;
    /// Adds the properties to the network, then reads the table into it; false when the table
    /// cannot be opened (the properties are added all the same) or there is no network.
    [[nodiscard]] bool ReadInto(HxNetwork2* network, int flag) override;

    const std::string& GetTableFileName() const { return m_TableFile; }

private:
    std::unique_ptr<HxNetwork2> m_Network;
    std::string m_TableFile;
};

/// The style colour of a "Fontcolor" text "r,g,b" (blanks around the numbers allowed): two lower-case
/// hexadecimal digits per part, "255,0,0" giving "ff0000"; the empty text when the text is not three
/// whole numbers from 0 to 255.
std::string StyleColourFromFontColour(const std::string& fontColour);
