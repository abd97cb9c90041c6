#pragma once

#include <cstdint>
#include <string>

namespace LandweaveSDK
{

/// Receives the progress of a long operation: title, current step, number of steps, detail text.
using HxProgressCallback = void (*)(const std::string& title, std::int32_t step, std::int32_t count,
                                    const std::string& detail);

/// One titled sequence of steps of a long framework operation (reading data, resizing, a simulation
/// pass), forwarded to a plain callback that the owner of the reporter sets.
///
/// Every sequence ends with `Completed`, also when it stops on an error, so a receiver sees the count
/// 0 exactly when a sequence ends. Not locked: it is used by the thread that runs the operation, on
/// which the callback runs too.
class HxSimulationProgress
{
public:
    /// No callback, an empty title, step and count 0.
    HxSimulationProgress();
    HxSimulationProgress(const HxSimulationProgress& other) = default;
    HxSimulationProgress& operator=(const HxSimulationProgress& other) = default;
    ~HxSimulationProgress();

    /// Null switches reporting off; the members still change.
    void SetCallback(HxProgressCallback callback) { m_Callback = callback; }
    HxProgressCallback GetCallback() const { return m_Callback; }

    /// Starts a sequence of `count` steps: reports (title, 0, count, detail).
    void Reset(const std::string& title, std::int32_t count, const std::string& detail);
    /// One step further: reports (title, step, count, detail).
    void Next(const std::string& detail);
    /// Ends the sequence: step and count become 0; reports (title, 0, 0, "").
    void Completed();

    const std::string& GetTitle() const { return m_Title; }
    std::int32_t GetStep() const { return m_Step; }
    std::int32_t GetCount() const { return m_Count; }

private:
    void Report(const std::string& detail) const;

    HxProgressCallback m_Callback;
    std::string m_Title;
    std::int32_t m_Step;
    std::int32_t m_Count;
};

} // namespace LandweaveSDK
