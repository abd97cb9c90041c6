// The language resources of the English user interface: strings and cursors by number.
//
// The host loads this library as "vevivEN.so" beside the program and asks it through its one export,
// `LandweaveFindResource`. Entries are added as the user-interface libraries need them.

#include "LandweaveLib/HxResourceManager.h"

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// One line of the text table. The text points at a string literal, so it lives as long as the
// library stays loaded and nobody frees it.
struct StringEntry
{
    unsigned id;
    const char* text;
};

// The order of the numbers has no meaning (562 comes before 518), because the search runs from top
// to bottom. If a number were entered twice, the first entry would win. Some texts are fragments
// that end in an open parenthesis or begin with a space, such as " commands"; those characters
// belong to the text and must survive an edit.
const StringEntry Strings[] = {
    // Tool panel captions and the command group texts of the layer windows.
    {501, "Zoom"},
    {502, "Grid"},
    {503, "Network"},
    {504, "Triangles"},
    {505, "Polygons"},
    {506, "Commands"},
    {507, "Files"},
    {508, "Print"},
    // Network layers: legend names, context-menu items and edit-command descriptions.
    {509, "Link colour"},
    {510, "Link width"},
    {511, "Node colour"},
    {512, "Node radius"},
    {513, "Properties..."},
    {514, "Delete"},
    {558, "move node from ("},
    {559, "Edit node properties"},
    {560, "Edit link properties"},
    {562, "add node at ("},
    {518, "Group"},
    {519, "Animation"},
    {520, " commands"},
    {561, "Group of"},
    {529, "No data"},
    {527, "Set cell ("},
    {528, "Flood fill"},
    {574, "Outline colours"},
    {575, "Fill colours"},
    {532, "Overview"},
    {533, "Legend"},
    {534, "Maps"},
    {535, "Tools"},
    {583, "Copy to clipboard"},
    {584, "Show information"},
};

// Cursor images: '#' black, '.' white (the halo that keeps a cursor visible on dark maps), ' ' clear.
const char* const ZoomIn[] = {
    "     .......            ",
    "   ...#####...          ",
    "  ..#########..         ",
    " ..##.......##..        ",
    " .##.........##.        ",
    "..#.....#.....#..       ",
    ".##.....#.....##.       ",
    ".##.....#.....##.       ",
    ".##..#######..##.       ",
    ".##.....#.....##.       ",
    ".##.....#.....##.       ",
    "..#.....#.....#..       ",
    " .##.........##.        ",
    " ..##.......###..       ",
    "  ..############..      ",
    "   ...#####...###..     ",
    "     ....... ..###..    ",
    "              ..###..   ",
    "               ..###..  ",
    "                ..###.. ",
    "                 ..###..",
    "                  ..###.",
    "                   ..#..",
    "                    ... ",
};
// Same outline and size as the zoom-in image, with only the bar across the lens, so both share the
// hotspot (8, 8), the middle of the lens.
const char* const ZoomOut[] = {
    "     .......            ",
    "   ...#####...          ",
    "  ..#########..         ",
    " ..##.......##..        ",
    " .##.........##.        ",
    "..#...........#..       ",
    ".##...........##.       ",
    ".##...........##.       ",
    ".##..#######..##.       ",
    ".##...........##.       ",
    ".##...........##.       ",
    "..#...........#..       ",
    " .##.........##.        ",
    " ..##.......###..       ",
    "  ..############..      ",
    "   ...#####...###..     ",
    "     ....... ..###..    ",
    "              ..###..   ",
    "               ..###..  ",
    "                ..###.. ",
    "                 ..###..",
    "                  ..###.",
    "                   ..#..",
    "                    ... ",
};
// The arms cross at column 11, row 11, counted from zero, and that is the hotspot. The blank first
// row and first column are part of this count; removing them would shift the centre to (10, 10).
const char* const Pan[] = {
    "                      ",
    "          ...         ",
    "         ..#..        ",
    "        ..###..       ",
    "       ..#####..      ",
    "       .#######.      ",
    "       ....#....      ",
    "    ...   .#.   ...   ",
    "   ..#.   .#.   .#..  ",
    "  ..##.   .#.   .##.. ",
    " ..###.....#.....###..",
    " .###################.",
    " ..###.....#.....###..",
    "  ..##.   .#.   .##.. ",
    "   ..#.   .#.   .#..  ",
    "    ...   .#.   ...   ",
    "       ....#....      ",
    "       .#######.      ",
    "       ..#####..      ",
    "        ..###..       ",
    "         ..#..        ",
    "          ...         ",
};
// The pan image with a filled centre. Its arms cross at the same pixel as in the plain pan image,
// so swapping one for the other does not make the picture jump.
const char* const Panning[] = {
    "                      ",
    "          ...         ",
    "         ..#..        ",
    "        ..###..       ",
    "       ..#####..      ",
    "       .#######.      ",
    "       ....#....      ",
    "    ...   .#.   ...   ",
    "   ..#. ...#... .#..  ",
    "  ..##. .#####. .##.. ",
    " ..###...#####...###..",
    " .###################.",
    " ..###...#####...###..",
    "  ..##. .#####. .##.. ",
    "   ..#. ...#... .#..  ",
    "    ...   .#.   ...   ",
    "       ....#....      ",
    "       .#######.      ",
    "       ..#####..      ",
    "        ..###..       ",
    "         ..#..        ",
    "          ...         ",
};
// The tip is the black pixel in column 1 of row 22, the last row but one. The three blank rows at
// the top count as well, so dropping them means lowering the hotspot's y by three.
const char* const Pen[] = {
    "                     ",
    "                     ",
    "                     ",
    "              ...    ",
    "             ..#..   ",
    "            ..#.#..  ",
    "           ..#...#.. ",
    "          ..#...#.#..",
    "         ..#...#...#.",
    "        ..#...#...#..",
    "       ..#...#...#.. ",
    "      ..#...#...#..  ",
    "     ..#...#...#..   ",
    "    ..#...#...#..    ",
    "   ..#...#...#..     ",
    "  ..#...#...#..      ",
    " ..#...#...#..       ",
    " .#...#...#..        ",
    " ..#.#...#..         ",
    "  ..#...#..          ",
    " ..#.#.#..           ",
    "..#...#..            ",
    ".#.. ...             ",
    "...                  ",
};
// The hotspot (4, 20) is in the bottom row, on the halo pixel directly under the end of the drip
// at the left.
const char* const FloodFill[] = {
    "                        ",
    "             ...        ",
    "           ...#..       ",
    "          ..##.#..      ",
    "        ...##...#..     ",
    "       ..###.....#..    ",
    "      ..##........#..   ",
    "     ..##..........#..  ",
    "     .#.............#.. ",
    "    ..##.............#..",
    "    .#.##.............#.",
    "    .#..##...........#..",
    "   ..#...##.........#.. ",
    "  ..#.. ..#........#..  ",
    "  .###.  .##......#..   ",
    "  .###.  ..##....#..    ",
    "  .###.   ..##..#..     ",
    "  .###.    ..#.#..      ",
    "  .###.     ..#..       ",
    "  ..#..      ...        ",
    "   ...                  ",
};
// The hotspot (7, 7) is the crossing of the upper-left cross, not the middle of the image; the
// dashed rectangle is only decoration beside it.
const char* const ZoomRectangle[] = {
    "      ...               ",
    "      .#.               ",
    "      .#.               ",
    "      .#.               ",
    "      .#.               ",
    "      .#.               ",
    ".......#.......         ",
    ".#############.         ",
    ".......#.......         ",
    "      .#.               ",
    "      .#. ..............",
    "      .#. .##.#.#.#.#.#.",
    "      .#. ..............",
    "      .#. .#.        .#.",
    "      ... ...        ...",
    "          .#.        .#.",
    "          ...        ...",
    "          .#.        .#.",
    "          ...        ...",
    "          .#.        .#.",
    "          ..............",
    "          .##.#.#.#.#.#.",
    "          ..............",
};
// The black dot at (11, 11) is the hotspot. The white gap around it keeps it apart from the four
// arms.
const char* const Pick[] = {
    "          ...          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          ...          ",
    ".......................",
    ".########..#..########.",
    ".......................",
    "          ...          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          ...          ",
};
// Here the hotspot pixel (11, 11) is a blank, so the map shows through the small box at the very
// point that is picked.
const char* const PickArea[] = {
    "          ...          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "        ...#...        ",
    "        .#####.        ",
    ".........#...#.........",
    ".#########. .#########.",
    ".........#...#.........",
    "        .#####.        ",
    "        ...#...        ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          .#.          ",
    "          ...          ",
};

// Ties a cursor number to its drawing. The hotspot is counted in pixels from the top left corner,
// starting at zero, in the same grid as the rows and characters of the drawing.
struct CursorArt
{
    unsigned id;
    const char* const* rows;
    std::size_t rowCount;
    std::uint32_t hotspotX;
    std::uint32_t hotspotY;
};

// Takes the row count from the array's type, so it follows when rows are added or removed. A plain
// pointer does not match the parameter and fails to compile instead of giving a wrong count.
template <std::size_t N> constexpr std::size_t Count(const char* const (&)[N])
{
    return N;
}

// A drawing and its hotspot must be changed together, since nothing checks that the hotspot still
// lies on the intended pixel. Numbers must be unique: a second entry with the same number would
// overwrite the first when the cursors are built.
const CursorArt Cursors[] = {
    {206, ZoomIn, Count(ZoomIn), 8, 8},
    {207, ZoomOut, Count(ZoomOut), 8, 8},
    {208, Pan, Count(Pan), 11, 11},
    {209, Panning, Count(Panning), 11, 11},
    {210, Pen, Count(Pen), 1, 22},
    {211, FloodFill, Count(FloodFill), 4, 20},
    {239, ZoomRectangle, Count(ZoomRectangle), 7, 7},
    {303, Pick, Count(Pick), 11, 11},
    {305, PickArea, Count(PickArea), 11, 11},
};

/// Every cursor is 32 × 32 pixels, the size that every desktop accepts.
const std::uint32_t CursorSize = 32;

// The resource points into the pixel vector beside it. Copying this struct would leave the copy's
// resource pointing at the pixels of the original, so it must stay in place once it is filled.
struct BuiltCursor
{
    std::vector<std::uint32_t> pixels;
    HxCursorResource resource;
};

// Turns the character drawings into 32-bit pixels, one finished cursor per number. Returning the
// map hands over its nodes without copying the cursors, so the pixel pointers inside remain valid.
std::map<unsigned, BuiltCursor> BuildCursors()
{
    std::map<unsigned, BuiltCursor> cursors;
    for (const CursorArt& art : Cursors)
    {
        BuiltCursor& cursor = cursors[art.id];
        // Starts fully transparent, so whatever a drawing smaller than 32 × 32 leaves uncovered on
        // the right and at the bottom stays clear. Rows may therefore differ in length.
        cursor.pixels.assign(CursorSize * CursorSize, 0x00000000u);
        // Rows and characters beyond 32 are cut off, which keeps the index inside the pixel
        // buffer.
        for (std::size_t y = 0; y < art.rowCount && y < CursorSize; ++y)
        {
            const std::string row = art.rows[y];
            for (std::size_t x = 0; x < row.size() && x < CursorSize; ++x)
            {
                // Pixels lie row by row from the top: column 8 of row 8 is element 8 * 32 + 8 =
                // 264.
                std::uint32_t& pixel = cursor.pixels[y * CursorSize + x];
                // The highest byte is the opacity: black and white are written fully opaque, and
                // any other character leaves the pixel clear.
                if (row[x] == '#')
                    pixel = 0xFF000000u;
                else if (row[x] == '.')
                    pixel = 0xFFFFFFFFu;
            }
        }
        // Taken only after the vector has its final size, because a later resize could move the
        // pixels and leave this pointer dangling.
        cursor.resource = {{CursorSize, CursorSize, cursor.pixels.data()}, art.hotspotX, art.hotspotY};
    }
    return cursors;
}

const HxCursorResource* FindCursor(unsigned id)
{
    // Built on the first request and kept until the library is torn down, so the returned pointers
    // stay valid between calls and the caller must not free them. An unknown number gives null.
    static const std::map<unsigned, BuiltCursor> cursors = BuildCursors();
    const auto found = cursors.find(id);
    return found == cursors.end() ? nullptr : &found->second.resource;
}

/// The legend editor's small icon (311): three colour swatches stacked like legend classes.
const HxImageResource* FindIcon(unsigned id)
{
    if (id != 311)
        return nullptr;
    // Must be declared before the icon below, which stores a pointer into this vector.
    static const std::vector<std::uint32_t> pixels = [] {
        const std::uint32_t swatches[3] = {0xFFD03030u, 0xFFE0C020u, 0xFF30A040u};
        std::vector<std::uint32_t> image(16 * 16, 0x00000000u);
        // Swatch s fills rows 1 + 5s to 4 + 5s, that is 1–4, 6–9 and 11–14. Rows 0, 5, 10 and 15
        // and the outer columns stay transparent.
        for (int s = 0; s < 3; ++s)
            for (int y = 1 + s * 5; y < 5 + s * 5; ++y)
                for (int x = 1; x < 15; ++x)
                {
                    const bool edge = y == 1 + s * 5 || y == 4 + s * 5 || x == 1 || x == 14;
                    // The dark frame is decided first; inside it, columns 2 to 6 take the swatch
                    // colour and columns 7 to 13 are white.
                    image[static_cast<std::size_t>(y * 16 + x)] =
                        edge ? 0xFF202020u : x < 7 ? swatches[s] : 0xFFFFFFFFu;
                }
        return image;
    }();
    static const HxImageResource icon = {16, 16, pixels.data()};
    return &icon;
}

// A plain search through the short table; null tells the caller that the number has no text here.
const char* FindString(unsigned id)
{
    for (const StringEntry& entry : Strings)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}
} // namespace

// The kind decides what the untyped result points at: characters for a string, an HxCursorResource
// for a cursor, an HxImageResource for an icon. The caller must cast to the type that goes with
// the kind it asked for. Null stands for an unknown kind as well as an unknown number.
extern "C" __attribute__((visibility("default"))) const void* LandweaveFindResource(unsigned kind,
                                                                                     unsigned id)
{
    switch (kind)
    {
    case HxResourceString: return FindString(id);
    case HxResourceCursor: return FindCursor(id);
    case HxResourceIcon: return FindIcon(id);
    default: return nullptr;
    }
}

// A function found by name in a loaded library carries no type, so a changed signature would go
// unnoticed until the call misbehaves; this stops the build instead.
static_assert(std::is_same_v<decltype(&LandweaveFindResource), HxFindResourceFunction>,
              "the export must match the lookup function that the resource manager calls");
