#include "HxCalculateRegressionParameters.h"

#include "HxAnalysisMessage.h"
#include "HxLogisticRegression.h"

#include "LandweaveLib/HxDebugOutput.h"

#include <cmath>

namespace Parcelia
{

HxCalculateRegressionParameters::HxCalculateRegressionParameters() = default;

HxCalculateRegressionParameters::~HxCalculateRegressionParameters()
{
    // The thread reads this object's members: it must end before they go.
    Stop();
}

unsigned long HxCalculateRegressionParameters::Run()
{
    // The working box waits for the message whatever happens here, so nothing may leave this
    // function before it is posted.
    try
    {
        std::vector<bool> response;
        std::vector<std::vector<double>> columns;
        if (!m_SampleTable.empty())
        {
            // Compared in double, so that no value outside the integers' range is converted.
            for (double value : m_SampleTable.front())
                response.push_back(std::trunc(value) == static_cast<double>(m_LandUse));
            columns.assign(m_SampleTable.begin() + 1, m_SampleTable.end());
        }
        HxLogisticRegressionResult fit = FitLogisticRegression(response, columns);
        if (fit.Status != 0)
            m_Failed = true;
        else
        {
            m_Coefficients = std::move(fit.Coefficients);
            m_StandardErrors = std::move(fit.StandardErrors);
            m_TestValues = std::move(fit.TestValues);
            m_PValues = std::move(fit.PValues);
            m_FittedProbabilities = std::move(fit.FittedProbabilities);
            m_Auc = fit.Auc;
            m_NearSingular = fit.NearSingular;
        }
    }
    catch (const std::exception& e)
    {
        m_Failed = true;
        LandweaveLib::OutputDebugText(std::string("HxCalculateRegressionParameters: fit failed: ") +
                                      e.what());
    }
    PostAnalysisFinished(m_NotifyWindow);
    return 1;
}

} // namespace Parcelia
