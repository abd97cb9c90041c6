#pragma once

#include "HxGridCells.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveMFCUISDK/HxRelay.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxOutputPortBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Parcelia
{

/// The background of a cell that an edit turned to 0, as 0x00BBGGRR.
constexpr std::uint32_t UnhighlightedColour = 0x00FFFFFF;

/// The help-string file of the plug-in's pages, a bare name looked up beside the program.
constexpr const char* PageHelpFile = "parcelia.xml";

/// One help button of a page: the page's registered name, the button's help-text id, and the
/// control its row begins with (0 for a page's only button, beside its label).
struct HxPageHelp
{
    const char* page;
    const char* helpId;
    int control;
};

/// Every help button of the parameter pages, in page order and, within a page, top to bottom.
const std::vector<HxPageHelp>& GetPageHelpIds();
/// The help-text ids of `page`, top to bottom.
std::vector<std::string> GetPageHelpIds(const std::string& page);
/// The help-text id of the button of `page` on the row of `control` (0 for a page's only button);
/// empty where the page has no such button.
std::string GetPageHelpId(const std::string& page, int control = 0);

/// The help text of a page without help buttons, which its topic in the help book shows.
struct HxPageTopicText
{
    const char* page;
    const char* helpId;
};

/// The texts of the pages that have no help button, in page order.
const std::vector<HxPageTopicText>& GetPageTopicTexts();
/// The help-text ids that `page`'s topic in the help book shows, top to bottom: the texts of its
/// help buttons, or its own text when it has no button; empty for a page the plug-in does not have.
std::vector<std::string> GetPageTopicIds(const std::string& page);

/// What a "Show" cell opens: the layer window registered under `windowId`, its title, the map and
/// its legend.
struct HxPageMapCell
{
    std::string windowId;
    std::string title;
    LandweaveLib::File::HxFileName map;
    std::string legend;
};

enum class HxPageCellKind
{
    Value,
    Check,
    Radio,
    Map
};

/// One cell of a page's grid as its presenter wants it shown. A check or radio cell holds a truth
/// value; a map cell's value is the button's text.
struct HxPageCell
{
    HxGridValue value;
    bool readOnly = true;
    bool highlighted = false;
    HxPageCellKind kind = HxPageCellKind::Value;
    HxPageMapCell map;
};

struct HxPageColumn
{
    HxPageColumn(std::string text = std::string(), int pixels = 100, HxGridRange numbers = HxGridRange())
        : header(std::move(text)), width(pixels), range(numbers)
    {
    }

    std::string header;
    int width;
    /// The numbers its editable cells take.
    HxGridRange range;
};

/// A page's grid as its presenter builds it without windows: columns, rows of cells (one per column,
/// empty read-only cells where a parameter has no entry) and the row headers' texts.
struct HxPageTable
{
    std::vector<HxPageColumn> columns;
    /// Row headers are shown with `rowHeaderTexts`, `rowHeaderWidth` wide or wider where a text needs
    /// it (`FillPageGrid`).
    bool rowHeaders = false;
    int rowHeaderWidth = 150;
    std::vector<std::string> rowHeaderTexts;
    bool columnHeader = true;
    /// The columns share the grid's width; off, they keep their widths and the grid scrolls sideways.
    bool autoSizeColumns = true;
    std::vector<std::vector<HxPageCell>> rows;

    /// Appends a row of empty read-only cells, one per column, headed `header`, and answers it.
    std::vector<HxPageCell>& AddRow(const std::string& header = std::string());
};

/// The number a cell holds (an integer, a real, a truth value or a text that reads as a real in the
/// C locale); none for an empty cell or another text.
std::optional<double> GridNumber(const HxGridValue& value);

/// The link from port signals, which the simulation worker may fire, to a page: each signal posts a
/// message to the page's host window, which hands it to the page on the window thread. The slots
/// hold only a relay that this object cuts when it is destroyed or reset, so the page never cuts a
/// port's connection while a worker may emit it, and a page that is gone is reached no more.
class HxPortSignals
{
public:
    /// `window` is the page's; it must outlive this object.
    explicit HxPortSignals(LandweaveLib::HxHostWindow& window);
    HxPortSignals(const HxPortSignals&) = delete;
    HxPortSignals& operator=(const HxPortSignals&) = delete;
    ~HxPortSignals();

    /// Cuts every earlier link (the page binds afresh). Window thread.
    void Reset();
    /// Cuts every link for good: no slot starts after this returns, and one under way on another
    /// thread has ended. The page's first step when it goes. Window thread.
    void Cut() { m_Relay->Cut(); }
    /// Posts `messageId` whenever the cached value of `port` changes; nothing for a null port.
    void PostOnChange(HxInterfacePortBase* port, unsigned messageId);
    /// Posts `messageId` whenever `port`'s value changes; nothing for a null port.
    void PostOnChange(HxOutputPortBase* port, unsigned messageId);
    /// Calls `slot` on the emitting thread whenever `port`'s value changes, while this object lives;
    /// the slot must not wait for the window thread.
    void CallOnChange(HxOutputPortBase* port, std::function<void(const HxOutputPortBase&)> slot);

private:
    LandweaveLib::HxHostWindow& m_Window;
    std::unique_ptr<LandweaveMFCUISDK::HxRelay> m_Relay;
};

} // namespace Parcelia
