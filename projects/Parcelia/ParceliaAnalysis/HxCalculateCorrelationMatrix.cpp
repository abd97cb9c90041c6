#include "HxCalculateCorrelationMatrix.h"

#include "HxAnalysisMessage.h"

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxRasterMap.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <cmath>
#include <ctime>
#include <memory>

namespace Parcelia
{

using LandweaveLib::MapData::HxRasterMap;

HxCalculateCorrelationMatrix::HxCalculateCorrelationMatrix(const std::vector<HxSuitabilityLayer>& layers)
    : m_Layers(layers), m_Seed([] { return static_cast<uint32_t>(std::time(nullptr)); })
{
}

HxCalculateCorrelationMatrix::~HxCalculateCorrelationMatrix()
{
    // The thread reads this object's members: it must end before they go.
    Stop();
}

double HxCalculateCorrelationMatrix::Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t m = a.size();
    if (m == 0)
        return 0;
    double meanA = 0, meanB = 0;
    for (std::size_t i = 0; i < m; ++i)
    {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= static_cast<double>(m);
    meanB /= static_cast<double>(m);
    double products = 0, squaresA = 0, squaresB = 0;
    for (std::size_t i = 0; i < m; ++i)
    {
        products += (a[i] - meanA) * (b[i] - meanB);
        squaresA += (a[i] - meanA) * (a[i] - meanA);
        squaresB += (b[i] - meanB) * (b[i] - meanB);
    }
    // The small constant makes a constant list give 0 instead of a division by zero.
    return products / (std::sqrt(squaresA * squaresB) + 1e-20);
}

unsigned long HxCalculateCorrelationMatrix::Run()
{
    // The working box waits for the message whatever happens here, so nothing may leave this
    // function before it is posted.
    try
    {
        std::vector<std::unique_ptr<HxRasterMap<double>>> maps;
        for (const HxSuitabilityLayer& layer : m_Layers)
        {
            auto map = std::make_unique<HxRasterMap<double>>(LandweaveLib::MapData::g_RasterMapDefaultType);
            map->SetFileName(layer.Filename);
            if (!map->Load(true) || (!maps.empty() && (map->NRows() != maps.front()->NRows() ||
                                                       map->NCols() != maps.front()->NCols())))
            {
                m_Failed = true;
                break;
            }
            maps.push_back(std::move(map));
        }
        if (!m_Failed && !maps.empty())
        {
            const uint64_t nCols = maps.front()->NCols();
            const uint64_t cells = static_cast<uint64_t>(maps.front()->NRows()) * nCols;
            boost::random::mt19937 generator(m_Seed());
            boost::random::uniform_real_distribution<double> uniform(0.0, 1.0);
            uint64_t wanted = static_cast<uint64_t>(static_cast<double>(cells) * 0.03333333333333333);

            m_LayerValues.assign(maps.size(), {});
            std::vector<double> values(maps.size());
            // Selection in cell order; at the last cell the divisor is 0 and a cell still wanted is
            // taken.
            for (uint64_t k = 0; wanted > 0 && k < cells; ++k)
            {
                const double u = uniform(generator);
                if (!(u < static_cast<double>(wanted) / static_cast<double>(cells - k - 1)))
                    continue;
                --wanted;
                const uint32_t row = static_cast<uint32_t>(k / nCols);
                const uint32_t col = static_cast<uint32_t>(k % nCols);
                bool noData = false;
                for (std::size_t j = 0; j < maps.size(); ++j)
                {
                    values[j] = (*maps[j])(row, col);
                    noData = noData || maps[j]->IsNoData(values[j]);
                }
                if (noData)
                    continue;
                for (std::size_t j = 0; j < maps.size(); ++j)
                    m_LayerValues[j].push_back(values[j]);
            }

            const std::size_t count = maps.size();
            std::vector<std::vector<double>> matrix(count, std::vector<double>(count, 0.0));
            for (std::size_t i = 0; i < count; ++i)
            {
                matrix[i][i] = 1;
                for (std::size_t j = i + 1; j < count; ++j)
                    matrix[j][i] = Correlation(m_LayerValues[i], m_LayerValues[j]);
            }
            m_Matrix.swap(matrix);
        }
    }
    catch (const std::exception& e)
    {
        m_Failed = true;
        LandweaveLib::OutputDebugText(std::string("HxCalculateCorrelationMatrix: not computed: ") + e.what());
    }
    PostAnalysisFinished(m_NotifyWindow);
    return 1;
}

} // namespace Parcelia
