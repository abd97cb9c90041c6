#pragma once

#include "ParceliaModel/HxParceliaSettings.h"

#include "LandweaveLib/HxThread.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace LandweaveLib
{
class HxHostWindow;
}

namespace Parcelia
{

/// The correlation worker: the Pearson correlation of every pair of suitability layers over a
/// random thirtieth of the first layer's cells, drawn in cell order.
///
/// The creator hands the object to the working box (which sets `m_NotifyWindow` and starts the
/// thread) and reads `m_Matrix` after the completion message; it does not touch the object in
/// between. The destructor waits for the thread. The layers are expected to have one size.
class HxCalculateCorrelationMatrix : public CThreadImpl<HxCalculateCorrelationMatrix>
{
public:
    /// Takes a copy of `layers`; only their map files are used.
    explicit HxCalculateCorrelationMatrix(const std::vector<HxSuitabilityLayer>& layers);
    ~HxCalculateCorrelationMatrix() override;

    /// Opens the layers' maps read-only, draws the cells and fills `m_Matrix`, then posts WM_APP+100
    /// with both arguments 0 to `m_NotifyWindow`, also when a map could not be opened or had another
    /// size than the first (then `m_Failed` is set and `m_Matrix` stays as it was); answers 1.
    unsigned long Run();

    /// The correlation of two equally long lists; 0 for empty or constant lists.
    static double Correlation(const std::vector<double>& a, const std::vector<double>& b);

    std::vector<HxSuitabilityLayer> m_Layers;
    /// The layers' values at the cells used, one list per layer.
    std::vector<std::vector<double>> m_LayerValues;
    /// L x L: entry [j][i] for j > i is the correlation of layers i and j, the diagonal 1, the
    /// entries above it 0.
    std::vector<std::vector<double>> m_Matrix;
    /// Receives the completion message; set by the working box.
    LandweaveLib::HxHostWindow* m_NotifyWindow = nullptr;
    /// A map could not be opened or did not have the first layer's size.
    bool m_Failed = false;
    /// Seeds the draw of cells; by default the low 32 bits of the time in seconds. Tests fix it.
    std::function<uint32_t()> m_Seed;
};

} // namespace Parcelia
