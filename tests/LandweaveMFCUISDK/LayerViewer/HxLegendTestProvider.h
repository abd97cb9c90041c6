/*
 * Gives legend tests a data provider over a fixed list of values, and a helper that builds such a
 * list. Both ways of reading append to the caller's vector without clearing it, and the random
 * sample is the whole list whatever size is asked for, so results are repeatable. Counters and
 * recorded arguments show which way was taken.
 */
#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"

#include <vector>

namespace LegendTest
{

/// A provider over a list of values; it counts the calls the analyser makes.
class ListProvider : public HxLegendDataProvider
{
public:
    explicit ListProvider(std::vector<double> values) : m_Values(std::move(values)) {}

    uint64_t GetNumberOfValues() override { return m_Values.size(); }
    bool GetValues(std::vector<double>& values) override
    {
        ++valueCalls;
        values.insert(values.end(), m_Values.begin(), m_Values.end());
        return true;
    }
    bool GetRandomSample(std::vector<double>& values, unsigned sampleSize, unsigned numberOfValues) override
    {
        ++sampleCalls;
        askedSize = sampleSize;
        askedCount = numberOfValues;
        values.insert(values.end(), m_Values.begin(), m_Values.end());
        return true;
    }

    int valueCalls = 0;
    int sampleCalls = 0;
    unsigned askedSize = 0;
    unsigned askedCount = 0;

private:
    std::vector<double> m_Values;
};

/// The values from..to in steps of 1.
inline std::vector<double> Range(int from, int to)
{
    std::vector<double> values;
    for (int v = from; v <= to; ++v)
        values.push_back(v);
    return values;
}

} // namespace LegendTest
