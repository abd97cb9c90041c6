/*
 * Sums the area of a proxy map's features by region, proxy value and target value, and writes the
 * sums as a CSV table. Analyse opens the maps, cuts each proxy feature into one piece per region
 * that it meets, or keeps it whole when no region map is given, and asks TargetMap for the value
 * under each piece's centroid. The three texts form the key whose sum grows by the piece's area.
 * Layers are borrowed from their datasets and keep a read position, so the datasets must stay open
 * and each pass starts with ResetReading.
 */
#include "Gdal/HxGdalDataset.h"
#include "Gdal/HxGdalFiles.h"
#include "LandweaveLib/HxDensityAnalyser.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxFileType.h"
#include "LandweaveLib/HxFormatString.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace LandweaveLib::Toolbox
{
namespace
{
using DataSource = MapData::detail::HxDatasetPtr;

struct FeatureDeleter
{
    // Features read from a layer belong to the caller and go back through GDAL's own call, not a
    // plain delete.
    void operator()(OGRFeature* feature) const { OGRFeature::DestroyFeature(feature); }
};
using Feature = std::unique_ptr<OGRFeature, FeatureDeleter>;

// The result owns the dataset and is null when the file cannot be opened, so callers test it
// before asking for a layer.
DataSource OpenVector(const boost::filesystem::path& path)
{
    return DataSource(MapData::HxOGROpen(File::HxFileName(path), GA_ReadOnly));
}

OGRLayer* FirstLayer(GDALDataset* dataSource)
{
    return dataSource->GetLayerCount() > 0 ? dataSource->GetLayer(0) : nullptr;
}

// Gives -1 for a missing layer as well as for an unknown name; FieldText turns that into an empty
// text, so a missing attribute does not stop the analysis.
int FieldIndex(OGRLayer* layer, const std::string& name)
{
    return layer != nullptr ? layer->GetLayerDefn()->GetFieldIndex(name.c_str()) : -1;
}

std::string FieldText(OGRFeature* feature, int field)
{
    return field >= 0 && feature->IsFieldSetAndNotNull(field) ? feature->GetFieldAsString(field) : "";
}

/// 17 significant digits in the general form, so that the text gives back the very value.
std::string ValueText(double value)
{
    // NaN and infinity are spelled out here because the text becomes part of a key, and printf's
    // spelling of them varies between C libraries.
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-infinity" : "infinity";
    return FormatStringC("%.17g", value);
}

/// A copy whose rings end on their first vertex: shape files may leave the ring open (the synthetic
/// data does), and the geometry library refuses open rings. Null for no geometry.
std::unique_ptr<OGRGeometry> Closed(const OGRGeometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    std::unique_ptr<OGRGeometry> copy(geometry->clone());
    copy->closeRings();
    return copy;
}

double Area(const OGRGeometry& geometry)
{
    // Flattening drops the Z and M flags, so that polygons with heights match too. Other types
    // count as zero, such as the line or point left where two polygons merely touch.
    switch (wkbFlatten(geometry.getGeometryType()))
    {
    case wkbPolygon:
        return geometry.toPolygon()->get_Area();
    case wkbMultiPolygon:
        return geometry.toMultiPolygon()->get_Area();
    default:
        return 0.0;
    }
}

/// The map the pieces' target values come from.
struct TargetMap
{
    std::optional<MapData::HxRasterMap<double>> raster;
    DataSource vector;
    OGRLayer* layer = nullptr;
    int field = -1;

    // The target value at a point, as text: from the raster cell that holds it, or else from the
    // first feature in layer order that meets it. Empty outside the map or without a usable field.
    std::string ValueAt(double x, double y) const
    {
        if (raster)
        {
            const MapData::HxExtentInfo extent = raster->GetExtentInfo();
            // Columns count from the left edge, rows from the top. With a left edge of 0, a top of
            // 100 and cells of 10, the point (25, 95) falls in column 2, row 0. The small addend
            // keeps quotients just below a whole number in the right cell: 0.3 / 0.1 gives
            // 2.9999999999999996, which would otherwise floor to 2.
            const double column = std::floor((x - extent.GetXll()) / extent.GetCellSize() + 1e-12);
            const double row = std::floor((extent.GetYur() - y) / extent.GetCellSize() + 1e-12);
            // Also false for a centroid that is not a number.
            if (!(column >= 0 && row >= 0 && column < raster->NCols() && row < raster->NRows()))
                return "";
            return ValueText((*raster)(static_cast<uint32_t>(row), static_cast<uint32_t>(column)));
        }
        if (layer == nullptr || field < 0)
            return "";
        const OGRPoint point(x, y);
        // The previous lookup stopped wherever it found its match; without the rewind this search
        // would miss the features before that place.
        layer->ResetReading();
        for (Feature feature(layer->GetNextFeature()); feature; feature.reset(layer->GetNextFeature()))
        {
            const std::unique_ptr<OGRGeometry> geometry = Closed(feature->GetGeometryRef());
            if (geometry != nullptr && geometry->Intersects(&point))
                return FieldText(feature.get(), field);
        }
        return "";
    }
};

// Wraps the text in double quotes, with & put before each inner quote or &: a&b becomes "a&&b".
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    return quoted + "\"";
}
} // namespace

bool HxDensityAnalyser::Analyse()
{
    m_ProxyFieldIndex = -1;
    m_RegionIdFieldIndex = -1;
    m_RegionLayer = nullptr;
    // Nulls the member on every way out, early returns included, because the layer belongs to a
    // dataset that is local to this call.
    struct ClearRegionLayer
    {
        OGRLayer*& layer;
        ~ClearRegionLayer() { layer = nullptr; }
    } clearRegionLayer{m_RegionLayer};

    const DataSource proxy = OpenVector(m_ProxyDataMap);
    OGRLayer* proxyLayer = proxy ? FirstLayer(proxy.get()) : nullptr;
    if (proxyLayer == nullptr)
    {
        m_MessageSignal.emit(4, "Failed to open proxy map " + m_ProxyDataMap.string());
        return false;
    }
    m_ProxyFieldIndex = FieldIndex(proxyLayer, m_ProxyDataAttribute);

    TargetMap target;
    switch (File::HxFileType::GetType(m_TargetAreaMap))
    {
    case File::HxFileType::RasterFile:
        try
        {
            target.raster.emplace(File::HxFileName(m_TargetAreaMap), true, MapData::g_RasterMapDefaultType);
        }
        catch (const std::exception&)
        {
            // A raster that cannot be loaded is left empty, so it ends in the same message below
            // as a vector map that does not open or a file of unknown type.
            target.raster.reset();
        }
        break;
    case File::HxFileType::VectorFile:
        target.vector = OpenVector(m_TargetAreaMap);
        if (target.vector)
        {
            target.layer = FirstLayer(target.vector.get());
            target.field = FieldIndex(target.layer, m_TargetDataAttribute);
        }
        break;
    default:
        break;
    }
    if (!target.raster && target.layer == nullptr)
    {
        m_MessageSignal.emit(4, "Failed to open target map " + m_TargetAreaMap.string());
        return false;
    }

    DataSource region;
    // The region map is optional, but one that is named and cannot be opened fails the run.
    if (!m_RegionMap.empty())
    {
        region = OpenVector(m_RegionMap);
        m_RegionLayer = region ? FirstLayer(region.get()) : nullptr;
        if (m_RegionLayer == nullptr)
        {
            m_MessageSignal.emit(4, "Failed to open region map " + m_RegionMap.string());
            return false;
        }
        m_RegionIdFieldIndex = FieldIndex(m_RegionLayer, m_RegionMapIdAttribute);
    }

    m_MessageSignal.emit(0, "Starting density analysis of " + Quoted(m_ProxyDataMap.string()) + " (" +
                                std::to_string(proxyLayer->GetFeatureCount(TRUE)) + " features)");

    std::map<std::string, double> areas; // byte-wise order of the keys
    proxyLayer->ResetReading();
    for (Feature feature(proxyLayer->GetNextFeature()); feature; feature.reset(proxyLayer->GetNextFeature()))
    {
        const std::string proxyValue = FieldText(feature.get(), m_ProxyFieldIndex);
        const std::unique_ptr<OGRGeometry> geometry = Closed(feature->GetGeometryRef());
        // A part of the proxy feature, with the region's id that leads its key. With a region map,
        // parts outside every region are dropped, and a part covered by two overlapping regions
        // counts in both.
        struct Piece
        {
            std::unique_ptr<OGRGeometry> geometry;
            std::string region;
        };
        std::vector<Piece> pieces;
        if (m_RegionLayer == nullptr)
            pieces.push_back({Closed(geometry.get()), ""});
        else if (geometry != nullptr)
        {
            // Every proxy feature needs a full pass over the regions, and the pass before it left
            // the layer at its end.
            m_RegionLayer->ResetReading();
            for (Feature regionFeature(m_RegionLayer->GetNextFeature()); regionFeature;
                 regionFeature.reset(m_RegionLayer->GetNextFeature()))
            {
                const std::unique_ptr<OGRGeometry> regionGeometry = Closed(regionFeature->GetGeometryRef());
                if (regionGeometry != nullptr && regionGeometry->Intersects(geometry.get()))
                    pieces.push_back(
                        {std::unique_ptr<OGRGeometry>(regionGeometry->Intersection(geometry.get())),
                         FieldText(regionFeature.get(), m_RegionIdFieldIndex)});
            }
        }
        for (const Piece& piece : pieces)
        {
            OGRPoint centroid;
            // This also catches a null geometry, from an intersection that failed or from a proxy
            // feature without geometry when there is no region map. One such piece ends the
            // analysis before anything is written.
            if (piece.geometry == nullptr || piece.geometry->Centroid(&centroid) != OGRERR_NONE ||
                centroid.IsEmpty())
            {
                m_MessageSignal.emit(4, "Failed to compute the centroid of feature " +
                                            std::to_string(feature->GetFID()) + " of proxy map " +
                                            m_ProxyDataMap.string());
                return false;
            }
            // The whole piece takes the value at its centroid, even if it spans several target
            // cells. Region 3, proxy value forest and target value 12 give "3|forest|12"; a
            // missing part stays empty, but its bar remains.
            const std::string key =
                piece.region + "|" + proxyValue + "|" + target.ValueAt(centroid.getX(), centroid.getY());
            // A new key starts at zero, so pieces with equal keys add up across features.
            areas[key] += Area(*piece.geometry);
        }
    }

    // Areas are written with six significant digits: 1234567.8 becomes 1.23457e+06.
    std::string text = "Key,Area\n";
    for (const auto& [key, area] : areas)
        text += key + "," + FormatStringC("%g", area) + "\n";
    if (!IO::WriteFileAtomically(m_OutputFile.string(), text))
    {
        m_MessageSignal.emit(4, "Failed to open output file " + m_OutputFile.string() + " for writing.");
        return false;
    }
    return true;
}

} // namespace LandweaveLib::Toolbox

// Defined here so that the library can start the analysis through the module's interface.
bool LandweaveLib::MapData::detail::HxGdalFiles::AnalyseDensity(Toolbox::HxDensityAnalyser& analyser)
{
    return analyser.Analyse();
}
