#pragma once

#include "HxGridsift.h"

#include <string>
#include <vector>

namespace Gridsift
{

/// What the sampling dialog's fields hold, as the user typed them.
struct HxGridsiftFields
{
    /// The land-use map's name; empty or "no_file" when none is given.
    std::string landUseMap;
    /// The maps to sample, top to bottom.
    std::vector<std::string> maps;
    std::string pctObservations = "20";
    std::string landUseToBalance = "0";
    std::string minimumDistance = "1";
    bool balancedSample = true;
    bool excludeNoData = true;
};

/// The fields' numbers once they have passed their checks.
struct HxGridsiftValues
{
    int pctObservations = 20;
    int landUseToBalance = 0;
    int minimumDistance = 1;
};

/// Largest minimum distance: the lattice's step, the distance plus 1, must stay an `int`.
constexpr int MaxMinimumDistance = 2147483646;

/// Reads the three number fields in the order percentage, land use to balance for, minimum
/// distance. At the first that does not pass, answers the message to show ("Please enter an
/// integer." or its ranged form) and leaves `values` as it was; answers an empty text when all
/// pass, with `values` set.
std::string CheckNumberFields(const HxGridsiftFields& fields, HxGridsiftValues& values);

/// Reads the summary of every map, the land-use map first: answers the message that names the
/// first map that is missing, cannot be read or whose numbers of rows and columns differ from the
/// land-use map's; an empty text when all can be sampled. The raster drivers must be registered.
std::string CheckMaps(const HxGridsiftFields& fields);

/// Empties the sampler's maps and sample tables and gives it the run's inputs: the land-use map,
/// then the maps of the list in their order, the percentage as a fraction, the minimum distance and
/// the two switches. The land use to balance for reaches no field of the sampler: its draw has none.
void ApplyToSampler(const HxGridsiftFields& fields, const HxGridsiftValues& values,
                    Parcelia::HxGridsift& sampler);

} // namespace Gridsift
