#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <wx/window.h>

#include <cstdint>
#include <string>

class HxCanvas;
struct HxImageResource;

/// The number of the clock's image among the library's own resources: 16 × 16 pixels with alpha.
constexpr unsigned HxSimulationClockBitmap = 8038;

/// What the simulation clock shows and how it draws it, without a window: a date-time, its text in
/// the process-wide default time format, and the clock image left of the centred text. Tests draw
/// it into a surface; `HxSimulationClock` draws it into its window.
class HxSimulationClockFace
{
public:
    /// Not-a-date-time, with the time format's text for it.
    HxSimulationClockFace();

    /// Stores `time` and its text (`TimeUtil::ConvertTimeToString` in `TimeFormatDefault`).
    void SetTime(const boost::posix_time::ptime& time);
    const boost::posix_time::ptime& GetTime() const { return m_Time; }
    const std::string& GetText() const { return m_Text; }

    /// The image drawn left of the text; null draws none. Not owned: a resource outlives the face.
    void SetImage(const HxImageResource* image) { m_Image = image; }
    const HxImageResource* GetImage() const { return m_Image; }

    /// The image's top-left corner in a client area `height` pixels high: x = y = height / 2 − 8.
    static HxPixelPoint ImageOrigin(int height);
    /// Where the text is centred: the client rectangle with its left edge moved right of the
    /// image, to 2 × (height / 2 − 8) + 16.
    static HxPixelRect TextRect(int width, int height);

    /// Fills the client area (`width` × `height`) with `background`, draws the image blended by its
    /// alpha and the text in the default canvas font and `textColour`, on one line, centred in
    /// `TextRect`. Colours are system colours (0x00BBGGRR).
    void Paint(HxCanvas& canvas, int width, int height, uint32_t background, uint32_t textColour) const;

private:
    boost::posix_time::ptime m_Time;
    std::string m_Text;
    const HxImageResource* m_Image = nullptr;
};

/// The small painted control in which the host shows the current simulation time. It loads its
/// image (`HxSimulationClockBitmap`) from this library's own resources when it is created. The
/// host places it on its tool bar and calls `SetTime` after every pass. Window thread only.
class HxSimulationClock : public wxWindow
{
public:
    /// A sunken child control of `parent`.
    HxSimulationClock(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize);

    /// Shows `time` (not-a-date-time shows the time format's text for it) and repaints the whole
    /// control.
    void SetTime(const boost::posix_time::ptime& time);
    const boost::posix_time::ptime& GetTime() const { return m_Face.GetTime(); }
    const std::string& GetText() const { return m_Face.GetText(); }
    const HxSimulationClockFace& GetFace() const { return m_Face; }

private:
    void OnPaint(wxPaintEvent& event);

    HxSimulationClockFace m_Face;
};
