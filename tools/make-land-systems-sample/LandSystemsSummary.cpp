/*
 * Turns a project file and a folder of yearly land-system maps into two text tables. ReadProject
 * copies the block's parameters out of the XML into a plain Project, Summarise walks the years and
 * fills one Year for each, and Print formats what those two hold. No state is kept between the
 * calls, so Print has to be given the same Project as Summarise: it indexes each year's supply and
 * demand by the project's services. Failures travel as exceptions, while an absent map is recorded
 * in its Year and the run goes on.
 */
#include "LandSystemsSummary.h"

#include "ParceliaModel/HxParceliaInputFiles.h"
#include "ParceliaModel/HxParceliaSettings.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <stdexcept>

namespace LandSystemsSummary
{

namespace fs = std::filesystem;

using LandweaveLib::File::HxFileName;
using xercesc::DOMElement;

namespace
{

// A null parent counts as a missing child, and a missing child throws, so calls can be nested
// without checks in between. `where` is the parent's path and serves the message only. The element
// still belongs to the document it came from.
const DOMElement* Child(const DOMElement* parent, const std::string& name, const std::string& where)
{
    const DOMElement* child = parent != nullptr ? FindChildElement(parent, name) : nullptr;
    if (child == nullptr)
        throw std::runtime_error("Missing XML element '" + where + "/" + name + "'.");
    return child;
}

// T selects the OnRead overload that parses the element. A missing element and an unreadable one
// throw different messages. The result is a copy, so it outlives the XML document.
template <class T> T Value(const DOMElement* block, const std::string& name, const std::string& where)
{
    T value{};
    if (!OnRead(Child(block, name, where), value))
        throw std::runtime_error("Cannot read XML element '" + where + "/" + name + "'.");
    return value;
}

// Right-aligns: "42" at width 8 gets six leading spaces. Text that already fills the width comes
// back uncut, which also keeps the unsigned subtraction from wrapping.
std::string Padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Throws when a map of `rows` × `columns` cells is not of the project's size.
void CheckSize(const fs::path& map, uint32_t rows, uint32_t columns, const Project& project)
{
    // Both sides are compared as signed 64-bit numbers, so a negative size in the project can
    // never match a large unsigned one: -1 stays different from 4294967295.
    if (static_cast<int64_t>(rows) != project.rows || static_cast<int64_t>(columns) != project.columns)
        throw std::runtime_error("The land-system map '" + map.string() + "' has " + std::to_string(rows) +
                                 " rows and " + std::to_string(columns) + " columns; the project's maps have " +
                                 std::to_string(project.rows) + " rows and " + std::to_string(project.columns) +
                                 " columns.");
}

} // namespace

Project ReadProject(const fs::path& projectFile, const std::string& blockId)
{
    LandweaveLib::IO::HxXmlFile file;
    std::string error;
    if (!file.OpenFile(HxFileName(fs::absolute(projectFile).string()), &error))
        throw std::runtime_error("Cannot read project file '" + projectFile.string() + "': " + error);

    const DOMElement* blocks = Child(Child(file.GetRoot(), "model", ""), "modelBlocks", "model");
    // Blocks are told apart by their name attribute, not by their tag: the id "Parcelia" looks for
    // "MB_Parcelia".
    const std::string name = "MB_" + blockId;
    const DOMElement* block = nullptr;
    for (const xercesc::DOMNode* node = blocks->getFirstChild(); node != nullptr && block == nullptr;
         node = node->getNextSibling())
    {
        // Whitespace and comments between the elements are child nodes too, and the cast below is
        // valid for elements only.
        if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
            continue;
        const auto* element = static_cast<const DOMElement*>(node);
        if (GetAttributeText(element, "name") == name)
            block = Child(element, "ParceliaModelBlock", "model/modelBlocks/" + name);
    }
    // Child throws when a matching element lacks its inner block, so a null here means that no
    // element had the name.
    if (block == nullptr)
        throw std::runtime_error("The project file '" + projectFile.string() + "' has no model block '" +
                                 name + "'.");

    const std::string where = "model/modelBlocks/" + name + "/ParceliaModelBlock";
    Project project;
    project.landSystems = Value<std::vector<std::string>>(block, "LandSystems", where);
    for (const Parcelia::HxLandSystemService& service :
         Value<std::vector<Parcelia::HxLandSystemService>>(block, "LandSystemServices", where))
        project.services.push_back(service.Name);
    project.supply = Value<std::vector<std::vector<double>>>(block, "LUSOrder", where);
    project.demand = Value<std::vector<std::vector<double>>>(block, "Demand", where);
    const Parcelia::HxMainParceliaSettings settings =
        Value<Parcelia::HxMainParceliaSettings>(block, "MainSettings", where);
    project.startYear = settings.StartYear;
    project.endYear = settings.EndYear;
    project.rows = settings.NRows;
    project.columns = settings.NCols;
    // Without a working directory the path stays empty, and Summarise then forms bare file names,
    // which resolve against the current directory.
    const HxFileName workingDirectory = Value<HxFileName>(block, "WorkingDirectory", where);
    if (!workingDirectory.IsNoFile())
        project.workingDirectory = workingDirectory.GetNative();
    return project;
}

// Answers one entry per year, both ends included and missing maps too: 2010 to 2020 is a span of
// 10 and gives 11 entries, k = 0 to 10.
std::vector<Year> Summarise(const Project& project, const fs::path& mapFolder)
{
    const std::size_t n = project.landSystems.size();
    const std::size_t s = project.services.size();
    // The years come from a project file: any two ints, so their span is taken in 64 bits and
    // bounded as the land-system block bounds it.
    const std::int64_t span = static_cast<std::int64_t>(project.endYear) - project.startYear;
    // Passing this check makes the cast of the span to int safe and keeps startYear + k from
    // overflowing, as it never exceeds endYear.
    if (span < 0 || span > Parcelia::HxParceliaInputFiles::MaxYearSpan)
        throw std::runtime_error("The project runs from " + std::to_string(project.startYear) + " to " +
                                 std::to_string(project.endYear) + ": not 0 to " +
                                 std::to_string(Parcelia::HxParceliaInputFiles::MaxYearSpan) +
                                 " years to summarise.");
    std::vector<Year> years;
    for (int k = 0; k <= static_cast<int>(span); ++k)
    {
        Year year;
        year.year = project.startYear + k;
        year.map = mapFolder / ("cov_all." + std::to_string(k) + ".asc");
        year.cells.assign(n, 0);
        year.supply.assign(s, 0.0);
        // NaN marks a demand the project does not give. A short table or row leaves it in place,
        // surplus values are dropped, and Print shows no deviation for it.
        year.demand.assign(s, std::nan(""));
        if (static_cast<std::size_t>(k) < project.demand.size())
        {
            const std::vector<double>& row = project.demand[static_cast<std::size_t>(k)];
            std::copy_n(row.begin(), std::min(row.size(), s), year.demand.begin());
        }
        year.present = fs::is_regular_file(year.map);
        if (year.present)
        {
            // A map of another size is no map of this run, and its header alone may claim more cells
            // than memory holds: its size is compared before its cells are read.
            const LandweaveLib::MapData::HxRasterMapInfo info =
                LandweaveLib::MapData::GetRasterMapInfo(HxFileName(year.map.string()));
            if (info.isValid)
                CheckSize(year.map, info.nRows, info.nCols, project);
            const LandweaveLib::MapData::HxRasterMap<double> map(HxFileName(year.map.string()), true,
                                                                 LandweaveLib::MapData::EInMemory);
            // Checked again on the loaded map, because the first check is skipped when the header
            // information is not valid.
            CheckSize(year.map, map.NRows(), map.NCols(), project);
            for (uint32_t r = 0; r < map.NRows(); ++r)
            {
                for (uint32_t c = 0; c < map.NCols(); ++c)
                {
                    const double value = map(r, c);
                    // Each cell lands in exactly one of three counts. NaN has to be caught here,
                    // since it differs from its own floor and would otherwise count as unknown.
                    // With five land systems, 2 is a code, while -1, 5 and 2.5 are unknown; the
                    // range test also has to precede the cast to an unsigned index.
                    if (map.IsNoData(value) || std::isnan(value))
                        ++year.noData;
                    else if (value < 0 || value >= static_cast<double>(n) || value != std::floor(value))
                        ++year.unknown;
                    else
                    {
                        const std::size_t code = static_cast<std::size_t>(value);
                        ++year.cells[code];
                        // A land system with no supply row, or a short one, adds nothing to the
                        // services it lacks. Three cells whose row is {2, 0.5} add 6 and 1.5.
                        for (std::size_t j = 0;
                             j < s && code < project.supply.size() && j < project.supply[code].size(); ++j)
                            year.supply[j] += project.supply[code][j];
                    }
                }
            }
        }
        years.push_back(std::move(year));
    }
    return years;
}

void Print(std::ostream& out, const Project& project, const std::vector<Year>& years)
{
    // front() and back() need at least one year; an empty list still prints the table headings.
    if (!years.empty())
    {
        const Year& first = years.front();
        const Year& last = years.back();
        out << "Land-system maps in " << first.map.parent_path().string() << ":\n  "
            << first.map.filename().string() << " (" << first.year << ", the initial map)";
        if (years.size() > 1)
            out << " to " << last.map.filename().string() << " (" << last.year << ")";
        out << ", Arc/Info ASCII grids;\n  codes";
        for (std::size_t k = 0; k < project.landSystems.size(); ++k)
            out << (k == 0 ? " " : ", ") << k << " " << project.landSystems[k];
        out << ".\n\n";
    }
    out << "Cells per land system:\n";
    // The widest name plus two sets the column, so neighbours stay apart: a name of 12 characters
    // gives 14.
    std::size_t width = 8;
    for (const std::string& name : project.landSystems)
        width = std::max(width, name.size() + 2);
    out << "  year";
    for (const std::string& name : project.landSystems)
        out << Padded(name, width);
    out << "\n";
    for (const Year& year : years)
    {
        out << "  " << year.year;
        if (!year.present)
        {
            out << "   (no map)\n";
            continue;
        }
        for (std::size_t count : year.cells)
            out << Padded(std::to_string(count), width);
        if (year.unknown != 0)
            out << "   (" << year.unknown << " cells of no land system)";
        out << "\n";
    }

    out << "\nSupply against demand per service (supply / demand, deviation):\n";
    std::size_t columnWidth = 30;
    for (const std::string& name : project.services)
        columnWidth = std::max(columnWidth, name.size() + 2);
    out << "  year";
    for (const std::string& name : project.services)
        out << Padded(name, columnWidth);
    out << "\n";
    for (const Year& year : years)
    {
        if (!year.present)
            continue;
        out << "  " << year.year;
        for (std::size_t j = 0; j < project.services.size(); ++j)
        {
            const double supply = year.supply[j], demand = year.demand[j];
            std::string cell = (boost::format("%.0f / %.0f") % supply % demand).str();
            // A zero demand would divide by zero and a NaN one has no deviation, so both show the
            // two amounts alone. A supply of 1200 against 1000 gives "1200 / 1000 (+20.0 %)".
            if (demand != 0 && !std::isnan(demand))
                cell += (boost::format(" (%+.1f %%)") % (100 * (supply - demand) / demand)).str();
            out << Padded(cell, columnWidth);
        }
        out << "\n";
    }
}

} // namespace LandSystemsSummary
