/*
 * Puts label texts and label styles from a DBF table onto the nodes of a network. ReadInto
 * registers the style properties for groups and a text property for nodes, then pairs table row i
 * with node i and wraps each paired node in a group of its own that carries the style. It creates
 * no nodes, so they must be there beforehand and in the order of the rows. Read runs the same
 * steps on a new network that the reader owns until the next Read or ReleaseData.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxDataReaderNetwork2AttributesFromDBF.h"

#include "LandweaveLib/HxDBFFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using LandweaveLib::IO::HxDBFFile;

namespace
{
// The group properties in the order the drawer of styled labels reads them by position.
enum GroupProperty
{
    Colour,
    FontName,
    FontSize,
    FontWeight,
    FontItalic,
    FontUnderlined,
    PlacementX,
    PlacementY,
    PlacementAngle,
    Icon,
    GroupPropertyCount
};

// The order must match GroupProperty, whose values index the list of property numbers made from
// these names: FontSize is 2, and entry 2 is "FONTSIZE". Insert or move entries in both places
// together.
const std::vector<std::string> GroupPropertyNames = {
    "COLOR",          "FONTNAME",   "FONTSIZE",   "FONTWEIGHT",     "FONTITALIC",
    "FONTUNDERLINED", "PLACEMENTX", "PLACEMENTY", "PLACEMENTANGLE", "ICON"};

// A whole number from 0 to 255, blanks around it allowed.
bool ColourPart(const std::string& text, unsigned& part)
{
    // strtol skips leading blanks and stops at the first character that is no digit, so "12.5"
    // fails on the dot. A number too large for long is clamped and then fails the range test.
    const char* begin = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin)
        return false;
    while (*end == ' ')
        ++end;
    if (*end != '\0' || value < 0 || value > 255)
        return false;
    part = static_cast<unsigned>(value);
    return true;
}
} // namespace

// Turns "255,128,0" into "ff8000". The result is empty unless there are exactly three valid parts,
// and the caller takes that as no colour.
std::string StyleColourFromFontColour(const std::string& fontColour)
{
    // Starting with one empty part makes n commas give n + 1 parts. Thus "1,2," has three parts,
    // and the empty last one is refused by ColourPart.
    std::vector<std::string> parts(1);
    for (const char c : fontColour)
    {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    unsigned rgb[3] = {0, 0, 0};
    if (parts.size() != 3)
        return std::string();
    for (int i = 0; i < 3; ++i)
        if (!ColourPart(parts[static_cast<std::size_t>(i)], rgb[i]))
            return std::string();
    // Six hex digits and the closing null need seven characters, as ColourPart limits each value
    // to two digits.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

HxDataReaderNetwork2AttributesFromDBF::HxDataReaderNetwork2AttributesFromDBF(const std::string& tableFile)
    : m_TableFile(tableFile)
{
}

HxDataReaderNetwork2AttributesFromDBF::~HxDataReaderNetwork2AttributesFromDBF() = default;

void HxDataReaderNetwork2AttributesFromDBF::ReleaseData()
{
    m_Network.reset();
}

bool HxDataReaderNetwork2AttributesFromDBF::Read(HxNetwork2*& network, int flag)
{
    m_Network = std::make_unique<HxNetwork2>();
    network = m_Network.get();
    return ReadInto(network, flag);
}

bool HxDataReaderNetwork2AttributesFromDBF::ReadInto(HxNetwork2* target, int /*flag*/)
{
    if (target == nullptr)
        return false;
    HxNetwork2& network = *target;
    // The properties are registered before the table is opened, so the network has them even when
    // opening fails and the result is false.
    const std::vector<int> group = network.AddGroupProperties(GroupPropertyNames);
    const unsigned text =
        static_cast<unsigned>(network.AddNodeProperty("TEXT", true, HxPropertyInfo::EAuto, -1, -1));
    network.CalculateExtends();

    HxDBFFile table;
    if (!table.Open(m_TableFile, "rb"))
        return false;
    // A negative index means the table lacks that column; each column is optional and its property
    // is then left unset.
    const int labelColumn = table.GetFieldIndex("LABELTEXT");
    const int angleColumn = table.GetFieldIndex("Angle");
    const int fontColumn = table.GetFieldIndex("Font");
    const int sizeColumn = table.GetFieldIndex("Fontsize");
    const int colourColumn = table.GetFieldIndex("Fontcolor");
    const auto textOf = [&table](int record, int column)
    {
        const char* value = table.ReadStringAttribute(record, column);
        return std::string(value != nullptr ? value : "");
    };

    // The shorter side sets the limit: with five rows and eight nodes, the last three nodes get no
    // group and no text.
    const long records = std::min<long>(table.GetRecordCount(), network.GetNodeCount());
    for (long i = 0; i < records; ++i)
    {
        const int record = static_cast<int>(i);
        HxNetwork2::HxNetworkNode* node = network.GetNode(i);
        // One group per node lets each label have its own colour, font and angle.
        auto* labels = new HxNetwork2::HxNetworkGroup(network);
        labels->AddElement(node);
        const auto set = [&](GroupProperty property, const HxProperty& value)
        {
            labels->SetProperty(static_cast<unsigned>(group[property]), value);
        };

        if (colourColumn >= 0)
        {
            const std::string colour = StyleColourFromFontColour(textOf(record, colourColumn));
            if (!colour.empty())
                set(Colour, HxProperty(colour));
        }
        if (sizeColumn >= 0)
            set(FontSize, HxProperty(static_cast<double>(table.ReadIntegerAttribute(record, sizeColumn))));
        set(FontWeight, HxProperty(400.0));
        set(FontItalic, HxProperty(0.0));
        set(FontUnderlined, HxProperty(0.0));
        set(PlacementY, HxProperty(std::string("middle")));
        set(PlacementX, HxProperty(std::string("right")));
        // The stored angle is ten times the table's value, so 45.5 becomes 455.
        if (angleColumn >= 0)
            set(PlacementAngle, HxProperty(table.ReadDoubleAttribute(record, angleColumn) * 10.0));
        // The text belongs to the node itself, unlike the style values, which go to its group.
        if (labelColumn >= 0)
            node->SetProperty(text, HxProperty(textOf(record, labelColumn)));
        if (fontColumn >= 0)
            set(FontName, HxProperty(textOf(record, fontColumn)));
    }
    return true;
}
