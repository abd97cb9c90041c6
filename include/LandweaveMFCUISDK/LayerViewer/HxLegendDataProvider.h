#pragma once

#include <cstdint>
#include <vector>

/// The source of the values behind a layer's legend, for the dialogs that derive class bounds from
/// them: how many values there are, all of them, or a random sample. A layer hands out a new one on
/// request; the receiver deletes it. Used on the window thread.
class HxLegendDataProvider
{
public:
    virtual ~HxLegendDataProvider();
    virtual uint64_t GetNumberOfValues() = 0;
    /// Appends all values.
    virtual bool GetValues(std::vector<double>& values) = 0;
    /// Appends about `sampleSize` values drawn at random; `numberOfValues` is what
    /// `GetNumberOfValues` answered.
    virtual bool GetRandomSample(std::vector<double>& values, unsigned sampleSize,
                                 unsigned numberOfValues) = 0;
};

/// A provider without values.
class HxEmptyDataProvider : public HxLegendDataProvider
{
public:
    uint64_t GetNumberOfValues() override { return 0; }
    /// Empties the vector.
    bool GetValues(std::vector<double>& values) override;
    /// False; the vector stays as it is.
    bool GetRandomSample(std::vector<double>& values, unsigned sampleSize, unsigned numberOfValues) override;
};
