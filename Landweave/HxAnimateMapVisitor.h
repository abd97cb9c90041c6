#pragma once

#include "Anim/GifCodec.h"

#include "HxStepDoneRelay.h"
#include "LandweaveLib/HxGeometry.h"
#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxMapVisitor.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class HxLayer;
class HxOutputPortBase;

namespace LandweaveSDK
{
class HxSimulationProgress;
}

/// The pieces of one animation frame that need no model: its size, its palette and how it joins
/// the map's GIF file.
namespace HxAnimationFrames
{
/// The frame size of a layer with world extent `extent`: with a fixed size (`width` × `height`, both
/// positive) the largest frame of the extent's shape inside it, the computed side rounded to the
/// nearest pixel (halves up); in actual size (−1 × −1) one pixel per cell of `cellSize`, or of
/// `referenceCellSize` when the layer has none (0), each side the truncation of cells + 0.99.
/// False when a side would be below one pixel (or the extent is empty).
bool ComputeFrameSize(const HxWorldRect& extent, double cellSize, double referenceCellSize, int width,
                      int height, int& frameWidth, int& frameHeight);

/// White, black, then the legend's colours (system colours 0x00BBGGRR) in order, each colour once.
std::vector<AnimGif::GifColour> BuildPalette(const std::vector<uint32_t>& legendColours);

/// The comment every animation file carries.
constexpr const char* Comment = "Landweave animation";
/// Hundredths of a second each older frame is shown, and the newest.
constexpr uint16_t FrameDelay = 50;
constexpr uint16_t LastFrameDelay = 200;

/// Where the animation left each of its files, so that a pass adds its frame to the file in place
/// and rewrites its trailer only, whatever the frames before it. An entry counts only while the
/// file is the one it describes (the same file, size and modification time); any other file is read
/// and written anew. One pass at a time.
struct FileCache
{
    struct Entry
    {
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t size = 0;
        int64_t modified = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        /// The global colour table as written, padded.
        std::vector<AnimGif::GifColour> globalColours;
        size_t frames = 0;
        /// Where the newest frame starts, and its bytes, which a failed replacement puts back.
        uint64_t newestStart = 0;
        std::vector<uint8_t> newest;
    };
    std::map<std::string, Entry> entries;
    std::vector<uint8_t> buffer;
};

/// Adds `image` as the newest frame of the GIF file at `path`, or with `replaceLast` in place of its
/// newest frame. With at most 255 colours in `palette` each pixel takes its entry (the nearest for
/// a colour the palette lacks); with more, a 256-colour palette of the image and error diffusion.
/// The existing frames are copied as they are stored; a file that cannot be read, or whose frames
/// have another size, counts as empty. The first frame's palette is the global colour table;
/// a frame with another palette carries its own. Every frame gets disposal 2 and the delay 50, the
/// newest 200; the file loops forever.
///
/// A file that `cache` knows as this animation left it gets the frame in place: the frame's bytes
/// and a new trailer take the place of the old trailer (or of the newest frame), and the delay of
/// the frame before becomes 50. Any other file is replaced through a temporary file. Either way the
/// file is a whole GIF after the call, and a failed write leaves the frames before the new one as
/// they were. False, with the reason in `reason` when given, when the frame could not be written.
[[nodiscard]] bool AppendFrame(const std::string& path, const AnimGif::RgbImage& image,
                               const std::vector<AnimGif::GifColour>& palette, bool replaceLast,
                               FileCache* cache = nullptr, std::string* reason = nullptr);
} // namespace HxAnimationFrames

/// Records chosen output maps as animated GIF files while a simulation runs: after every pass each
/// chosen map is drawn with its legend colours, labelled with its name and the pass's date, and
/// added as a frame to its file "<folder>/<block>/<display name>.gif".
///
/// The main frame holds one for its whole life. `GetSettings`, `SetSettings`, `Connect`,
/// `Disconnect` and `Clear` run on the window thread; a pass (`AnimateMaps` with the `Visit`s it
/// causes) runs on the simulation worker, or on the wait box's worker while the window thread
/// waits. A pass works on a copy of the settings taken at its start, so changing them or
/// disconnecting never disturbs a pass that is running.
class HxAnimateMapVisitor : public HxMapVisitor, public sigc::trackable
{
public:
    struct Settings
    {
        /// Block XML id (underscores kept) → the map elements of that block to animate.
        std::map<std::string, std::set<HxMapElement::MapID>> maps;
        /// The animation folder.
        std::string folder;
        /// 800 × 600 ("Screen"), −1 × −1 ("Actual size") or any other size ("Custom").
        int width = 800;
        int height = 600;
    };

    HxAnimateMapVisitor();
    ~HxAnimateMapVisitor() override;
    HxAnimateMapVisitor(const HxAnimateMapVisitor&) = delete;
    HxAnimateMapVisitor& operator=(const HxAnimateMapVisitor&) = delete;

    Settings GetSettings() const;
    void SetSettings(const Settings& settings);

    /// Makes the connection to the worker step signal of `controller` without letting its passes
    /// animate, so that a `Connect` while a run goes on finds it made and never touches the signal
    /// the worker emits. Call while no pass can run (the model just initialised).
    void Attach(HxModelController& controller);
    /// Lets passes of `controller`'s worker step signal animate. The signal is connected once per
    /// controller and never cut while the worker may emit it: a connection made inactive by
    /// `Disconnect` is made active again. When the frame size of the settings differs from that of
    /// the last pass, the next pass starts every file anew. Answers whether passes now animate.
    bool Connect(HxModelController& controller);
    /// Passes of the worker no longer animate; a pass already running finishes.
    void Disconnect();
    /// `Disconnect`, then no maps are chosen (folder and size stay).
    void Clear();
    /// Whether the worker's passes animate.
    bool IsConnected() const;

    /// One pass at `time`: every chosen map of the connected controller gets a frame. A reset, or a
    /// time before the previous pass's, starts every file anew; a time equal to the previous
    /// pass's replaces the newest frame. Maps whose frame cannot be written are named with the
    /// reason in one message box at the end of the pass, each file once a run (from `Connect`, or
    /// from a pass that starts the files anew); the run goes on and their files keep the frames
    /// written before.
    void AnimateMaps(boost::posix_time::ptime time, HxModelController::ComputationPhase phase);

    /// A network map through its output port, with the element's legends, master fields and show
    /// flags; its palette holds the node colours (when nodes are shown) before the link colours.
    void Visit(HxNetworkMapElement& element) override;
    void Visit(HxRasterMapElement& element) override;

    /// The GIF file of a map element: the folder joined with the block id and the display name, both
    /// with invalid file-system characters replaced, and ".gif".
    static std::string GetFileName(const std::string& folder, const std::string& blockId,
                                   const std::string& displayName);

private:
    /// The output port of a map element chosen for animation, with its block's id; null when the
    /// element is not chosen or has no block or port.
    HxOutputPortBase* ChosenOutputPort(HxMapElement& element, std::string& blockId) const;
    /// Draws `layer` into a frame of the element's file with `palette`.
    void AddFrame(const HxMapElement& element, const std::string& blockId, HxLayer& layer,
                  const std::vector<AnimGif::GifColour>& palette);

    friend class HxStepDoneRelay<HxAnimateMapVisitor>;
    void OnStepDone(HxModelController* controller, boost::posix_time::ptime time,
                    HxModelController::ComputationPhase phase);

    /// Guards `m_Settings`, `m_ActiveSize`, `m_Controller`, `m_Active`, the relay's connections,
    /// `m_LastTime`, `m_SizeChanged` and `m_Reconnected`.
    mutable std::mutex m_Mutex;
    Settings m_Settings;
    /// The frame size of the last pass's settings.
    std::pair<int, int> m_ActiveSize{800, 600};
    HxModelController* m_Controller = nullptr;
    bool m_Active = false;
    boost::posix_time::ptime m_LastTime;
    /// Set by `Connect` when the frame size changed since the last pass.
    bool m_SizeChanged = false;
    /// Set by `Connect`: the next pass starts a run, whose failures are told afresh.
    bool m_Reconnected = false;

    /// One pass at a time; guards the pass's own state below.
    std::mutex m_PassMutex;
    Settings m_ActiveSettings;
    HxModelController* m_PassController = nullptr;
    boost::posix_time::ptime m_PassTime;
    bool m_Restart = false;
    bool m_ReplaceLast = false;
    double m_ReferenceCellSize = 100.0;
    LandweaveSDK::HxSimulationProgress* m_Progress = nullptr;
    HxAnimationFrames::FileCache m_Files;
    /// The files whose failure this run has told, and the failures of the running pass, told in one
    /// box at its end.
    std::set<std::string> m_Reported;
    std::vector<std::string> m_Failures;

    /// Its connections are guarded by `m_Mutex`.
    HxStepDoneRelay<HxAnimateMapVisitor> m_Relay{this};
};
