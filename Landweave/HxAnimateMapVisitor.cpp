#include "HxAnimateMapVisitor.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

using AnimGif::GifAnimation;
using AnimGif::GifColour;
using AnimGif::GifFrame;

namespace HxAnimationFrames
{
bool ComputeFrameSize(const HxWorldRect& extent, double cellSize, double referenceCellSize, int width,
                      int height, int& frameWidth, int& frameHeight)
{
    const double worldWidth = extent.right - extent.left;
    const double worldHeight = extent.top - extent.bottom;
    frameWidth = frameHeight = 0;
    if (!(worldWidth > 0.0) || !(worldHeight > 0.0))
        return false;
    double w = 0.0;
    double h = 0.0;
    if (width == -1 && height == -1)
    {
        const double c = cellSize != 0.0 ? cellSize : referenceCellSize;
        if (c > 0.0)
        {
            w = std::trunc(worldWidth / c + 0.99);
            h = std::trunc(worldHeight / c + 0.99);
        }
    }
    else if (width > 0 && height > 0)
    {
        const double r = worldHeight / worldWidth;
        if (r < static_cast<double>(height) / width)
        {
            w = width;
            h = std::floor(width * r + 0.5);
        }
        else
        {
            w = std::floor(height / r + 0.5);
            h = height;
        }
    }
    // A GIF's sides are 16-bit.
    if (!(w >= 1.0) || !(h >= 1.0) || w > 65535.0 || h > 65535.0)
        return false;
    frameWidth = static_cast<int>(w);
    frameHeight = static_cast<int>(h);
    return true;
}

std::vector<GifColour> BuildPalette(const std::vector<uint32_t>& legendColours)
{
    std::vector<GifColour> palette{{255, 255, 255}, {0, 0, 0}};
    for (uint32_t colour : legendColours)
    {
        const GifColour entry{static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                              static_cast<uint8_t>((colour >> 16) & 0xFF)};
        if (std::find(palette.begin(), palette.end(), entry) == palette.end())
            palette.push_back(entry);
    }
    return palette;
}

namespace
{
/// Whether a frame with `colours` may go without a table of its own under `global`, the padded
/// global colour table.
bool SharesGlobalTable(const std::vector<GifColour>& colours, const std::vector<GifColour>& global)
{
    size_t padded = 2;
    while (padded < colours.size())
        padded *= 2;
    return global.size() == padded && std::equal(colours.begin(), colours.end(), global.begin());
}

/// The size and modification time of `path`; false when it cannot be read.
bool FileStamp(const std::string& path, uintmax_t& size, int64_t& modified)
{
    std::error_code error;
    size = std::filesystem::file_size(path, error);
    if (error)
        return false;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return false;
    modified = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return true;
}
} // namespace

bool AppendFrame(const std::string& path, const AnimGif::RgbImage& image,
                 const std::vector<GifColour>& palette, bool replaceLast, FileCache* cache)
{
    std::vector<GifColour> colours;
    std::vector<uint8_t> indices;
    if (!palette.empty() && palette.size() <= 255)
    {
        colours = palette;
        indices = AnimGif::MapToPalette(image, colours);
    }
    else
    {
        colours = AnimGif::MedianCutPalette(image, 256);
        indices = AnimGif::DiffuseToPalette(image, colours);
    }
    GifFrame frame = AnimGif::EncodeFrame(indices, image.width, image.height, colours.size());

    GifAnimation fresh;
    GifAnimation& animation = cache != nullptr ? cache->entries[path].animation : fresh;
    uintmax_t size = 0;
    int64_t modified = 0;
    const bool cached = cache != nullptr && FileStamp(path, size, modified) &&
                        cache->entries[path].size == size && cache->entries[path].modified == modified &&
                        !animation.frames.empty();
    // Frames stay compressed: only the structure of the old file is checked, never decoded again.
    if (!cached && !AnimGif::ReadGifFile(path, animation, AnimGif::GifCheck::Structure))
        animation = GifAnimation();
    if (animation.width != image.width || animation.height != image.height)
        animation = GifAnimation();
    if (replaceLast && !animation.frames.empty())
        animation.frames.pop_back();
    if (animation.frames.empty())
    {
        animation = GifAnimation();
        animation.width = static_cast<uint16_t>(image.width);
        animation.height = static_cast<uint16_t>(image.height);
        animation.globalColours = colours;
        size_t padded = 2;
        while (padded < colours.size())
            padded *= 2;
        animation.globalColours.resize(padded);
    }
    if (!SharesGlobalTable(colours, animation.globalColours))
        frame.localColours = colours;
    animation.comment = Comment;
    animation.loopCount = 0;
    animation.frames.push_back(std::move(frame));
    for (GifFrame& each : animation.frames)
    {
        each.hasControl = true;
        each.disposal = 2;
        each.delay = FrameDelay;
        each.transparent = -1;
    }
    animation.frames.back().delay = LastFrameDelay;
    std::vector<uint8_t> local;
    std::vector<uint8_t>& bytes = cache != nullptr ? cache->buffer : local;
    AnimGif::WriteGif(animation, bytes);
    const bool written = LandweaveLib::IO::WriteFileAtomically(path, bytes.data(), bytes.size());
    if (cache != nullptr)
    {
        // A very long animation is read again on each pass rather than held in memory twice.
        FileCache::Entry& entry = cache->entries[path];
        if (!written || bytes.size() > FileCache::MaxEntryBytes ||
            !FileStamp(path, entry.size, entry.modified))
            cache->entries.erase(path);
    }
    return written;
}
} // namespace HxAnimationFrames

HxAnimateMapVisitor::HxAnimateMapVisitor() = default;

HxAnimateMapVisitor::~HxAnimateMapVisitor()
{
    // The connections stay with their signals; the relay turns them into no-ops, after any pass
    // that runs now has ended.
    m_Relay.Cut();
}

HxAnimateMapVisitor::Settings HxAnimateMapVisitor::GetSettings() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Settings;
}

void HxAnimateMapVisitor::SetSettings(const Settings& settings)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings = settings;
}

bool HxAnimateMapVisitor::Connect(HxModelController& controller)
{
    Disconnect();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Controller = &controller;
    m_Active = m_Relay.ConnectionOf(controller).connected();
    if (std::make_pair(m_Settings.width, m_Settings.height) != m_ActiveSize)
    {
        m_LastTime = boost::posix_time::ptime();
        m_SizeChanged = true;
    }
    return m_Active;
}

void HxAnimateMapVisitor::Attach(HxModelController& controller)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Relay.ConnectionOf(controller);
}

void HxAnimateMapVisitor::Disconnect()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Active = false;
    m_Controller = nullptr;
    m_Relay.ForgetCutConnections();
}

void HxAnimateMapVisitor::Clear()
{
    Disconnect();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings.maps.clear();
}

bool HxAnimateMapVisitor::IsConnected() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Active;
}

void HxAnimateMapVisitor::OnStepDone(HxModelController* controller, boost::posix_time::ptime time,
                                     HxModelController::ComputationPhase phase)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Active || m_Controller != controller)
            return;
    }
    AnimateMaps(time, phase);
}

void HxAnimateMapVisitor::AnimateMaps(boost::posix_time::ptime time,
                                      HxModelController::ComputationPhase phase)
{
    std::lock_guard<std::mutex> pass(m_PassMutex);
    boost::posix_time::ptime lastTime;
    bool sizeChanged = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ActiveSettings = m_Settings;
        m_ActiveSize = {m_Settings.width, m_Settings.height};
        m_PassController = m_Controller;
        lastTime = m_LastTime;
        m_LastTime = time;
        sizeChanged = m_SizeChanged;
        m_SizeChanged = false;
    }
    if (m_PassController == nullptr)
        return;
    LandweaveSDK::HxSimulationProgress progress = m_PassController->m_Progress;

    m_ReferenceCellSize = 100.0;
    if (m_ActiveSettings.width == -1 && m_ActiveSettings.height == -1)
    {
        for (HxElementaryModelBlock* block : m_PassController->GetElementaryModelBlocks())
        {
            if (std::string(block->GetTypeName()) != "RegionBlock")
                continue;
            HxOutputPortBase* port = block->GetOutputPort("RegionMap");
            if (port == nullptr)
                continue;
            HxCreateGridLayer factory(port, -1);
            if (auto layer = factory.CreateLayer(nullptr))
                m_ReferenceCellSize = layer->GetCellSize();
            break;
        }
    }

    // A changed frame size starts anew as well: its not-a-date-time last time compares false, so
    // by comparison alone new frames would join files of the old size.
    m_Restart = phase == HxModelController::EReset || sizeChanged || time < lastTime;
    m_ReplaceLast = phase != HxModelController::EReset && time == lastTime;
    m_PassTime = time;

    size_t count = 0;
    for (const auto& entry : m_ActiveSettings.maps)
        count += entry.second.size();
    progress.Reset("Animating maps", static_cast<int32_t>(count), std::string());
    m_Progress = &progress;
    try
    {
        m_PassController->TraverseMaps(*this);
    }
    catch (...)
    {
        m_Progress = nullptr;
        throw;
    }
    progress.Completed();
    m_Progress = nullptr;
}

HxOutputPortBase* HxAnimateMapVisitor::ChosenOutputPort(HxMapElement& element, std::string& blockId) const
{
    HxElementaryModelBlock* block = element.GetModelBlock();
    if (block == nullptr || m_PassController == nullptr)
        return nullptr;
    blockId = block->GetXmlID();
    const auto chosen = m_ActiveSettings.maps.find(blockId);
    if (chosen == m_ActiveSettings.maps.end() || chosen->second.count(element.GetID()) == 0)
        return nullptr;
    return m_PassController->FindOutputPort(element.GetID().name, blockId);
}

void HxAnimateMapVisitor::Visit(HxNetworkMapElement& element)
{
    std::string blockId;
    HxOutputPortBase* port = ChosenOutputPort(element, blockId);
    if (port == nullptr)
        return;

    HxCreateNetworkLayerFromOutputPort factory(element.GetDisplayName(), port, element.GetID().index);
    factory.ApplyElementSettings(element);
    boost::intrusive_ptr<HxLayer> layer;
    try
    {
        layer = factory.CreateLayer(nullptr);
    }
    catch (const std::exception&)
    {
        // Skipped without a message, as a map without a port.
    }
    auto* network = dynamic_cast<HxNetworkLayer*>(layer.get());
    if (network == nullptr)
        return;
    // The node colours first when nodes are shown, then the link colours when links are shown.
    std::vector<uint32_t> legendColours;
    for (const auto& [shown, type] : {std::pair<bool, int>{element.ShowNodes(), 2}, {element.ShowLinks(), 0}})
        if (shown)
        {
            const std::vector<uint32_t>& colours = network->GetLegend(type).GetColorItems();
            legendColours.insert(legendColours.end(), colours.begin(), colours.end());
        }
    // The layer reads the network under the network's lock while it draws.
    AddFrame(element, blockId, *layer, HxAnimationFrames::BuildPalette(legendColours));
}

std::string HxAnimateMapVisitor::GetFileName(const std::string& folder, const std::string& blockId,
                                             const std::string& displayName)
{
    return (boost::filesystem::path(folder) /
            LandweaveLib::File::ReplaceInvalidFileSystemCharacters(blockId) /
            (LandweaveLib::File::ReplaceInvalidFileSystemCharacters(displayName) + ".gif"))
        .string();
}

void HxAnimateMapVisitor::Visit(HxRasterMapElement& element)
{
    std::string blockId;
    HxOutputPortBase* port = ChosenOutputPort(element, blockId);
    if (port == nullptr)
        return;

    HxCreateGridLayer factory(port, element.GetID().index);
    boost::intrusive_ptr<HxLayer> layer;
    try
    {
        factory.SetLegendFileName(element.GetLegendFile());
        layer = factory.CreateLayer(nullptr);
    }
    catch (const std::exception&)
    {
        // A map whose layer cannot be made is skipped without a message, as one without a port.
    }
    if (!layer)
        return;
    std::vector<uint32_t> legendColours;
    for (const HxMapLegend* legend : layer->GetLegends())
        if (legend != nullptr)
            legendColours.insert(legendColours.end(), legend->GetColorItems().begin(),
                                 legend->GetColorItems().end());
    AddFrame(element, blockId, *layer, HxAnimationFrames::BuildPalette(legendColours));
}

void HxAnimateMapVisitor::AddFrame(const HxMapElement& element, const std::string& blockId, HxLayer& layer,
                                   const std::vector<GifColour>& palette)
{
    const HxWorldRect extent = layer.GetExtent();
    int width = 0;
    int height = 0;
    if (!HxAnimationFrames::ComputeFrameSize(extent, layer.GetCellSize(), m_ReferenceCellSize,
                                             m_ActiveSettings.width, m_ActiveSettings.height, width, height))
        return;

    const std::string file = GetFileName(m_ActiveSettings.folder, blockId, element.GetDisplayName());
    boost::system::error_code error;
    boost::filesystem::create_directories(boost::filesystem::path(file).parent_path(), error);
    if (m_Restart)
        boost::filesystem::remove(file, error);

    HxDrawingSurface surface(width, height, extent);
    surface.Fill(0x00FFFFFFu);
    HxPixel2WorldCoorConv conversion;
    conversion.SetPixel2WorldConv(surface.GetPixelRect(), extent);
    layer.Draw(surface, conversion);
    {
        HxCanvas canvas(surface);
        canvas.TextOut(
            0, 0, element.GetDisplayName() + " " + boost::gregorian::to_simple_string(m_PassTime.date()));
    }
    surface.BeginPixelAccess();
    AnimGif::RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.reserve(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        image.pixels.insert(image.pixels.end(), surface.Row(y), surface.Row(y) + width);
    surface.EndPixelAccess();
    HxAnimationFrames::AppendFrame(file, image, palette, m_ReplaceLast, &m_Files);

    if (m_Progress != nullptr)
        m_Progress->Next(blockId + " - " + element.GetDisplayName());
}
