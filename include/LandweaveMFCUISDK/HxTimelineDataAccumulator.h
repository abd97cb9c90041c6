#pragma once

#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class HxOutputPortBase;

/// One recorded time line: values by simulation time, ascending, at most one value per time.
///
/// The simulation worker writes it after every pass while the window thread draws and copies it:
/// every access takes the line's own lock, and readers get a copy to work on.
template <class T> class HxTimeLineData
{
public:
    using Point = std::pair<boost::posix_time::ptime, T>;

    /// Stores `value` under `time`, replacing a value stored under exactly that time.
    void Set(const boost::posix_time::ptime& time, T value)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Passes come in time order: a later time goes after the last one without a search. A
        // point at not-a-date-time (a first value read without a host) sorts after every time, so
        // the last time is the one before it.
        auto end = m_Values.end();
        if (end != m_Values.begin() && std::prev(end)->first.is_not_a_date_time())
            --end;
        if (!time.is_special() && (end == m_Values.begin() || std::prev(end)->first < time))
            m_Values.emplace_hint(end, time, value);
        else
            m_Values[time] = value;
    }
    /// Keeps only the earliest point and sets its value to zero; an empty line stays empty.
    void TruncateToFirst()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Values.empty())
            return;
        auto first = m_Values.begin();
        first->second = T();
        m_Values.erase(std::next(first), m_Values.end());
    }
    /// The points in time order, copied under the lock.
    std::vector<Point> GetPoints() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return std::vector<Point>(m_Values.begin(), m_Values.end());
    }
    std::size_t GetSize() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Values.size();
    }

private:
    mutable std::mutex m_Mutex;
    std::map<boost::posix_time::ptime, T> m_Values;
};

/// The source of one time line: an output port whose current value it reads.
class HxTimeLineDataItem
{
public:
    explicit HxTimeLineDataItem(HxOutputPortBase* port = nullptr) : m_Port(port) {}
    HxTimeLineDataItem(const HxTimeLineDataItem&) = default;
    HxTimeLineDataItem& operator=(const HxTimeLineDataItem&) = default;
    virtual ~HxTimeLineDataItem();

    /// The port's current value.
    virtual double GetValue() const = 0;
    /// Reads the value into `value`; false, when the port has no value for this item now, and the
    /// pass records no point.
    virtual bool ReadValue(double& value) const
    {
        value = GetValue();
        return true;
    }

    HxOutputPortBase* GetPort() const { return m_Port; }

protected:
    /// Not owned.
    HxOutputPortBase* m_Port;
};

/// Records the values of chosen model outputs after every pass, for the time-line graphs.
///
/// Threads: the step handler runs on the simulation worker, right after each pass; adding and
/// looking up lines runs on the window thread. The lock guards the list only: the handler copies
/// the list under it and reads the ports afterwards. A new line's first value is read on the
/// window thread while the engine is held idle; while a pass runs the next pass gives it.
class HxTimelineDataAccumulator : public sigc::trackable
{
public:
    using Line = boost::shared_ptr<HxTimeLineData<double>>;

    template <class T> class HxSingleValueDataItem;
    template <class T> class HxValueFromVectorDataItem;

    HxTimelineDataAccumulator() = default;
    HxTimelineDataAccumulator(const HxTimelineDataAccumulator&) = delete;
    HxTimelineDataAccumulator& operator=(const HxTimelineDataAccumulator&) = delete;
    /// Stops listening and lets every item go; lines still held elsewhere keep their points.
    ~HxTimelineDataAccumulator();

    /// Listens to `controller`'s worker-thread step signal instead of the previous controller's;
    /// null only stops listening. Call while no pass runs.
    void SetModelController(HxModelController* controller);
    HxModelController* GetModelController() const { return m_Controller; }

    /// A new line over `port`: a value of a double or an unsigned 32-bit port, or element `index`
    /// of a vector of doubles, ints or unsigned 32-bit values. Empty for a null port or another type.
    Line AddSampledPort(HxOutputPortBase* port, int index);
    /// The same for the output `portName` of the block with XML id `blockName`; empty when it is
    /// not found or no controller is set.
    Line AddSampledPort(const std::string& blockName, const std::string& portName, int index);
    /// A new line over `item`, which it owns from then on; empty, taking nothing, for a null item
    /// or one without a port.
    Line AddDataItem(HxTimeLineDataItem* item);
    /// The line of the first item that reads `port`, whatever its index; empty when none does.
    Line GetPortData(const HxOutputPortBase* port, int index) const;
    /// Stops listening and forgets every item, before the model's ports go; lines held elsewhere
    /// keep their points.
    void Clear();

protected:
    /// After a pass, on the worker: a reset first truncates every line to its first point at zero;
    /// then every line gets the value read now under `time`.
    void OnSimulationStepComplete(boost::posix_time::ptime time, HxModelController::ComputationPhase phase);
    /// Forgets every item that reads `port`.
    void OnOutputPortDestroyed(const HxOutputPortBase& port);

private:
    using Entry = std::pair<std::shared_ptr<HxTimeLineDataItem>, Line>;

    mutable std::mutex m_Mutex;
    /// Replaced, never changed, under the lock: the step handler keeps the list it took, so that an
    /// item removed during a pass lives until the handler is done with it.
    std::shared_ptr<const std::vector<Entry>> m_Items = std::make_shared<const std::vector<Entry>>();
    HxModelController* m_Controller = nullptr;
    sigc::connection m_StepConnection;
};
