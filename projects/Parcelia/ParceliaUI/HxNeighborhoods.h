#pragma once

#include "HxPageTable.h"
#include "HxPortPtr.h"

#include "ParceliaModel/HxParceliaSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace Parcelia
{

/// The logic of the neighbourhoods page without windows: whether neighbourhood functions are used,
/// and for the chosen land use its radius (the number of weights of its `Neighborhoods` row), its
/// weights per distance and its land-use weight; and for every land use the land uses that
/// contribute to its neighbourhood. Every change is written at once through the ports.
///
/// Entries that the parameters lack (fewer rows than land systems) show as nothing and are never
/// written; `ContributingLUs` entries that name no land system check no box. Without land systems
/// no land use is chosen. Window thread only.
class HxNeighborhoods
{
public:
    static constexpr int MaxRadius = 10;
    static constexpr double MaxWeight = 100.0;

    HxNeighborhoods() = default;
    HxNeighborhoods(const HxNeighborhoods&) = delete;
    HxNeighborhoods& operator=(const HxNeighborhoods&) = delete;

    /// Binds the ports and chooses land use 0 when there is one.
    void Bind(HxModelController* controller);
    bool IsBound() const
    {
        return m_LandSystems && m_Neighborhoods && m_NeighborhoodWeights && m_ContributingLUs &&
               m_MainSettings;
    }
    /// Whether the page can edit anything: bound, with land systems.
    bool CanEdit() const { return IsBound() && !GetLandSystems().empty(); }

    std::vector<std::string> GetLandSystems() const;
    /// The chosen land use, or -1 for none.
    int GetLandUse() const { return m_LandUse; }
    /// Chooses land use `index`; ignored outside the land systems.
    void SetLandUse(int index);
    /// The chosen land use's number of weights; 0 without one.
    int GetRadius() const;
    /// The chosen land use's land-use weight; none without one.
    std::optional<double> GetWeight() const;
    /// Whether the main settings turn neighbourhood functions on (read only: opening the page writes
    /// nothing).
    bool IsUsed() const;

    /// "Weight at distance k" and the weight, for k from 1 to the radius.
    HxPageTable MakeWeightsTable() const;
    /// One row and one column per land system, a check box in every cell.
    HxPageTable MakeContributingTable() const;

    /// A radius typed into the radius box: a whole number from 0 to 10 resizes the chosen land use's
    /// weights (new ones 0.0, surplus dropped from the end); anything else is refused and answers the
    /// message to show. Answers an empty text when the radius was taken.
    std::string SetRadiusText(const std::string& text);
    /// A land-use weight: from 0 to 100 it is written for the chosen land use; anything else is
    /// refused and answers the message to show.
    std::string SetWeightText(const std::string& text);
    /// Writes a land-use weight from 0 to 100 for the chosen land use; false, writing nothing, for
    /// another weight or without a chosen land use.
    bool SetWeight(double weight);
    /// The weight at distance `row` + 1 of the chosen land use was set to `value`.
    bool EditWeight(int row, const HxGridValue& value);
    /// The contributing grid's checked columns, one list per row: written as `ContributingLUs`, one
    /// row per land system, ascending.
    void SetContributing(const std::vector<std::vector<int>>& checkedColumns);
    /// "Use neighborhood" was clicked.
    void SetUsed(bool on);

private:
    HxOutputPortPtr<std::vector<std::string>> m_LandSystems;
    HxParamInterfacePortPtr<std::vector<std::vector<double>>> m_Neighborhoods;
    HxParamInterfacePortPtr<std::vector<double>> m_NeighborhoodWeights;
    HxParamInterfacePortPtr<std::vector<std::vector<int>>> m_ContributingLUs;
    HxParamInterfacePortPtr<HxMainParceliaSettings> m_MainSettings;
    int m_LandUse = -1;
};

} // namespace Parcelia
