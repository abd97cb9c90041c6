#pragma once

// A network layer over a network of the test, with a converter of one pixel per world unit.

#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlgBase.h"

#include "LandweaveLib/HxCoordConv.h"

#include <boost/intrusive_ptr.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NetworkTest
{

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

/// Pixels 0..width × 0..height show the world from (0, 0) to (width / scale, height / scale): a
/// world point (x, y) lies at pixel (x·scale, height − y·scale).
inline HxPixel2WorldCoorConv Conversion(int width = 100, int height = 100, double scale = 1.0)
{
    HxPixel2WorldCoorConv conversion;
    conversion.SetPixel2WorldConv(HxPixelRect{0, 0, width, height},
                                  HxWorldRect(0, height / scale, width / scale, 0));
    return conversion;
}

inline HxPixelPoint Pixel(double x, double y, double scale = 1.0, int height = 100)
{
    return HxPixelPoint{static_cast<int>(x * scale), static_cast<int>(height - y * scale)};
}

/// A properties dialog that answers from a script and remembers what it was shown.
class ScriptedDialog : public HxPropertiesDlgBase
{
public:
    int DoModal() override
    {
        ++shown;
        shownProperties = m_Properties;
        shownEditable = m_Editable;
        if (edit)
            edit(m_Properties, m_Editable);
        return answer;
    }

    int answer = 1;
    int shown = 0;
    PropertyMap shownProperties;
    bool shownEditable = false;
    std::function<void(PropertyMap&, bool)> edit;
};

/// The layer over `network` (not owned), set up as the network factories set it up, applied and
/// given the converter.
struct LayerFixture
{
    explicit LayerFixture(HxNetwork2& network, const std::string& editable = "true")
        : layer(new HxNetworkLayer(), false), conversion(Conversion())
    {
        layer->SetDataReader(new HxDataReaderNetwork2PassThrough(&network));
        if (!editable.empty())
            layer->SetSetting("editable", editable);
        layer->ApplySettings();
        layer->SetPixel2WorldCoorConv(&conversion);
    }

    void Click(double x, double y, unsigned flags = 0)
    {
        layer->OnLButtonDown(flags, Pixel(x, y));
        layer->OnLButtonUp(flags, Pixel(x, y));
    }
    void Drag(double x1, double y1, double x2, double y2, unsigned flags = 0)
    {
        layer->OnLButtonDown(flags, Pixel(x1, y1));
        layer->OnMouseMove(flags, Pixel(x2, y2));
        layer->OnLButtonUp(flags, Pixel(x2, y2));
    }

    boost::intrusive_ptr<HxNetworkLayer> layer;
    HxPixel2WorldCoorConv conversion;
};

} // namespace NetworkTest
