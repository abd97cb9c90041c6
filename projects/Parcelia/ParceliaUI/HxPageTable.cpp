/*
 * Holds the part of the pages that needs no grid control: the help-text tables and their lookups,
 * row building, reading numbers from cells, and the link from port signals to a page. The lookups
 * scan small constant tables in order, so the order of the entries is the order of the answers.
 * `HxPortSignals` sends its slots through one relay, and cutting that relay silences them all
 * without touching the ports.
 */
#include "HxPageTable.h"

#include <locale>
#include <sstream>

namespace Parcelia
{

// Built on the first call and kept for the program's life, so the references and text pointers
// stay valid.
const std::vector<HxPageHelp>& GetPageHelpIds()
{
    static const std::vector<HxPageHelp> ids = {
        {"SuitabilityLayersDialog", "suitability_layers", 0},
        {"ExclusionLayersDialog", "exclusion_layers", 0},
        {"AreaRestrictionsLayersDialog", "area_restriction", 0},
        {"RegressionParametersDialog", "regression_parameters", 0},
        {"LandSystemOrderDialog", "land_systems_order", 0},
        {"ElasticityParametersDialog", "elasticity_parameters", 0},
        {"ConversionMatrixDialog", "conversion_matrix", 0},
        {"NeighborhoodsDialog", "neighborhoods_use_neighborhood", 1062},
        {"NeighborhoodsDialog", "neighborhoods_land_system", 1027},
        {"NeighborhoodsDialog", "neighborhoods_radius", 1028},
        {"NeighborhoodsDialog", "lu_weight", 1031},
        {"NeighborhoodsDialog", "neighborhoods_weight", 1030},
        {"ScenarioParametersDialog", "scenario_parameters_duration", 1035},
        {"ScenarioParametersDialog", "scenario_parameters_demand", 1037},
        {"SamplingDialog", "correlation_matrix", 1045},
        {"SamplingDialog", "pct_observations", 1041},
        {"SamplingDialog", "sample_distance", 1043},
        {"SamplingDialog", "exclude_nodata", 1038},
        {"SamplingDialog", "balanced_sample", 1039},
        {"ParameterSelectionDialog", "parameter_selection", 1025},
    };
    return ids;
}

std::vector<std::string> GetPageHelpIds(const std::string& page)
{
    std::vector<std::string> ids;
    for (const HxPageHelp& help : GetPageHelpIds())
        if (page == help.page)
            ids.push_back(help.helpId);
    return ids;
}

// A page with several buttons has no entry for control 0: "NeighborhoodsDialog" with 1028 gives
// "neighborhoods_radius", but with the default 0 an empty string.
std::string GetPageHelpId(const std::string& page, int control)
{
    for (const HxPageHelp& help : GetPageHelpIds())
        if (page == help.page && control == help.control)
            return help.helpId;
    return std::string();
}

const std::vector<HxPageTopicText>& GetPageTopicTexts()
{
    static const std::vector<HxPageTopicText> texts = {
        {"LandSystemServicesDialog", "land_system_services"},
        {"LandUseMapsDialog", "land_use_maps"},
    };
    return texts;
}

// No page stands in both tables, so the second loop adds something only where the first list is
// empty, as for "LandUseMapsDialog".
std::vector<std::string> GetPageTopicIds(const std::string& page)
{
    std::vector<std::string> ids = GetPageHelpIds(page);
    for (const HxPageTopicText& text : GetPageTopicTexts())
        if (page == text.page)
            ids.push_back(text.helpId);
    return ids;
}

// The columns must be in place first, since their count fixes the row's length. Adding the header
// text in the same step keeps both lists aligned. The returned reference holds only until another
// row is added, which may move the rows.
std::vector<HxPageCell>& HxPageTable::AddRow(const std::string& header)
{
    rows.emplace_back(columns.size());
    rowHeaderTexts.push_back(header);
    return rows.back();
}

std::optional<double> GridNumber(const HxGridValue& value)
{
    if (const auto* number = std::get_if<double>(&value))
        return *number;
    if (const auto* integer = std::get_if<long>(&value))
        return static_cast<double>(*integer);
    if (const auto* truth = std::get_if<bool>(&value))
        return *truth ? 1.0 : 0.0;
    if (const auto* text = std::get_if<std::string>(&value))
    {
        std::istringstream stream(TrimGridText(*text));
        // The classic locale makes the decimal point a dot whatever the program's global locale
        // is.
        stream.imbue(std::locale::classic());
        double number = 0;
        // The whole text must be used up: "12.5" gives 12.5, while "12 m" and "12,5" stop after 12
        // and give none. An empty text fails at the read.
        if (stream >> number && stream.eof())
            return number;
    }
    return std::nullopt;
}

HxPortSignals::HxPortSignals(LandweaveLib::HxHostWindow& window)
    : m_Window(window), m_Relay(std::make_unique<LandweaveMFCUISDK::HxRelay>())
{
}

// Cutting comes first, so no slot can run while the members are being destroyed.
HxPortSignals::~HxPortSignals()
{
    m_Relay->Cut();
}

// The old slots stay connected to their ports but end at the cut relay; links made afterwards use
// the new one.
void HxPortSignals::Reset()
{
    m_Relay->Cut();
    m_Relay = std::make_unique<LandweaveMFCUISDK::HxRelay>();
}

void HxPortSignals::PostOnChange(HxInterfacePortBase* port, unsigned messageId)
{
    if (port == nullptr)
        return;
    // The slot captures the window's address and the message id, not this object. It runs on the
    // thread that changed the value, so it only posts and leaves the work to the window thread.
    LandweaveLib::HxHostWindow* window = &m_Window;
    port->ConnectToCachedValueChanged(m_Relay->Direct(
        [window, messageId]
        {
            LandweaveLib::HxWindowMessage message;
            message.m_Id = messageId;
            window->Post(std::move(message));
        }));
}

void HxPortSignals::PostOnChange(HxOutputPortBase* port, unsigned messageId)
{
    if (port == nullptr)
        return;
    LandweaveLib::HxHostWindow* window = &m_Window;
    // The port passed to the slot is ignored: the receiver learns that something changed and reads
    // the value itself.
    CallOnChange(port,
                 [window, messageId](const HxOutputPortBase&)
                 {
                     LandweaveLib::HxWindowMessage message;
                     message.m_Id = messageId;
                     window->Post(std::move(message));
                 });
}

// The argument-taking overload for output ports also goes through here, so both kinds of link are
// cut together.
void HxPortSignals::CallOnChange(HxOutputPortBase* port, std::function<void(const HxOutputPortBase&)> slot)
{
    if (port == nullptr)
        return;
    port->m_ValueChanged.connect(m_Relay->DirectWith<const HxOutputPortBase&>(std::move(slot)));
}

} // namespace Parcelia
