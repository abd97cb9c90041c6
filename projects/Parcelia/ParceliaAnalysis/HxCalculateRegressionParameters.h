#pragma once

#include "LandweaveLib/HxThread.h"

#include <vector>

namespace LandweaveLib
{
class HxHostWindow;
}

namespace Parcelia
{

/// The regression worker: fits the logistic regression of one land use's presence on the chosen
/// layers of one class's sample table with `FitLogisticRegression`.
///
/// The creator fills the inputs, hands the object to the working box (which sets `m_NotifyWindow`
/// and starts the thread) and reads the results after the completion message: first `m_Failed`,
/// then `m_NearSingular`, then the lists and `m_Auc`. The destructor waits for the thread.
class HxCalculateRegressionParameters : public CThreadImpl<HxCalculateRegressionParameters>
{
public:
    HxCalculateRegressionParameters();
    ~HxCalculateRegressionParameters() override;

    /// Fits, stores the results, then posts WM_APP+100 with both arguments 0 to `m_NotifyWindow`
    /// on every path; answers 1. A fit without a usable solution, or one that throws, sets
    /// `m_Failed` and leaves the results as they were.
    unsigned long Run();

    /// Column 0 the land-use values of the sampled cells, then the chosen layers' values at them.
    std::vector<std::vector<double>> m_SampleTable;
    /// The land use whose presence is modelled; a land-use value counts as it when its integer
    /// part (towards zero) equals it.
    int m_LandUse = 0;
    LandweaveLib::HxHostWindow* m_NotifyWindow = nullptr;

    /// The intercept first, then one entry per chosen layer.
    std::vector<double> m_Coefficients;
    std::vector<double> m_StandardErrors;
    std::vector<double> m_TestValues;
    std::vector<double> m_PValues;
    std::vector<double> m_FittedProbabilities;
    double m_Auc = 0;
    bool m_NearSingular = false;
    bool m_Failed = false;
};

} // namespace Parcelia
