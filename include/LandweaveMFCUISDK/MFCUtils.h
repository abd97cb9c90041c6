#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <string>
#include <vector>

class wxBitmap;
class wxControlWithItems;
class wxDC;
class wxImage;
class wxWindow;

/// Free functions that the model user interfaces share for sizing windows and combo boxes and for
/// drawing and greying pictures. Window thread only.
namespace LandweaveMFCUISDK::MFCUtils
{

/// The extent of `window`'s label in the window's font; unless `measureOnly`, the window is resized
/// to that extent in place.
wxSize SizeWindowToContent(wxWindow& window, bool measureOnly = false);

/// The window size that gives `window` the client size `clientSize`, from the difference between its
/// present window and client sizes.
wxSize WindowSizeFromClientSize(const wxWindow* window, const wxSize& clientSize);

/// Moves the child `childId` of `parent` by (dx, dy) in the parent's client coordinates and grows it
/// by (dw, dh). Nothing happens when `parent` is null or has no such child.
void MoveOrSizeChild(wxWindow* parent, int childId, int dx, int dy, int dw, int dh);

/// Appends `strings` (UTF-8) to `box`, emptying it first when `clearFirst`, and sizes the drop-down
/// to the widest of the strings just added. Answers that drop-down width.
int FillComboBoxWithStrings(wxControlWithItems& box, const std::vector<std::string>& strings,
                            bool clearFirst);

/// The text of the selected item; empty when nothing is selected.
wxString GetComboBoxString(const wxControlWithItems& box);

/// Sizes the drop-down of `box` to the widest of all its items and answers that width.
int SizeDroppedWidthToContent(wxControlWithItems& box);

/// The drop-down width last given to `box` by the two functions above; 0 when none was. The toolkit
/// sizes a drop-down list to its items by itself, so the width is kept for callers that lay out
/// beside the box.
int GetDroppedWidth(const wxControlWithItems& box);

/// The drop-down width for items of the given text widths: the widest plus the room of two edges and
/// a vertical scroll bar.
int DroppedWidthForTextWidths(const std::vector<int>& textWidths);

/// For a bitmap with an alpha channel, multiplies every pixel's colour by its alpha (value x alpha /
/// 255, rounded down); alpha stays. Bitmaps without alpha are left alone.
void PremultiplyBitmapAlpha(wxBitmap& bitmap);

/// Draws `bitmap`, whose colours are premultiplied by their alpha (as `PremultiplyBitmapAlpha` leaves
/// them), at (x, y) with the given size from its top-left corner, blending per pixel over what `dc`
/// shows. A bitmap without alpha is drawn opaque.
void DrawIcon(wxDC& dc, const wxBitmap& bitmap, int x, int y, int width, int height);

/// The grey value of a colour: int(red x 0.3) + int(green x 0.59) + int(blue x 0.11), kept in one
/// byte.
unsigned char GreyValue(unsigned char red, unsigned char green, unsigned char blue);

/// Turns every pixel of `image` grey by `GreyValue`; alpha stays.
void ConvertToGreyscale(wxImage& image);

/// The picture `id` of `kind` (`HxResourceBitmap` or `HxResourceIcon`) through the lookup from the
/// current resource module, as a bitmap with alpha; an invalid bitmap when there is none.
wxBitmap LoadResourceImage(unsigned kind, unsigned id);

} // namespace LandweaveMFCUISDK::MFCUtils
