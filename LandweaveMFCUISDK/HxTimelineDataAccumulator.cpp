/*
 * Records the values of model output ports against simulation time, for graphs to draw. An item
 * reads one number out of a port, and each item is kept together with the line that receives its
 * points. The controller's step signal drives the sampling, and a port's destruction signal takes
 * its entries out again. The list of entries is changed by replacement: a new list is built and
 * the pointer exchanged under m_Mutex, while a step samples from the list it picked up without
 * holding the lock. Adding a port by block and port name needs a controller set beforehand.
 */
#include "LandweaveMFCUISDK/HxTimelineDataAccumulator.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxSimulationRunState.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
/// The port type behind an item's value type: unsigned values are 32 bits wide in the model.
template <class T> struct PortValue
{
    using type = T;
};
// Where unsigned long is 64 bits wide, a port of that type would be another class than the 32-bit
// port, and the dynamic casts below would miss it.
template <> struct PortValue<unsigned long>
{
    using type = std::uint32_t;
};
} // namespace

HxTimeLineDataItem::~HxTimeLineDataItem() = default;

template <class T> class HxTimelineDataAccumulator::HxSingleValueDataItem : public HxTimeLineDataItem
{
public:
    using Port = HxOutputPort<typename PortValue<T>::type>;

    explicit HxSingleValueDataItem(Port* port) : HxTimeLineDataItem(port) {}
    double GetValue() const override
    {
        // The constructor accepts nothing but a Port of this type, which is why a static cast is
        // enough here.
        return static_cast<double>(static_cast<const Port*>(m_Port)->GetValue());
    }
};

// Reads one element of a vector port. The index is checked at each read, not at construction, so
// the vector may grow or shrink between passes.
template <class T> class HxTimelineDataAccumulator::HxValueFromVectorDataItem : public HxTimeLineDataItem
{
public:
    using Port = HxOutputPort<std::vector<typename PortValue<T>::type>>;

    HxValueFromVectorDataItem(Port* port, int index) : HxTimeLineDataItem(port), m_Index(index) {}
    /// Not-a-number when the index lies outside the current vector.
    double GetValue() const override
    {
        // ReadValue leaves its argument alone when it fails, so the not-a-number set here survives
        // as the result.
        double value = std::numeric_limits<double>::quiet_NaN();
        ReadValue(value);
        return value;
    }
    bool ReadValue(double& value) const override
    {
        const auto& values = Values();
        // With three values, indexes 0 to 2 pass, while -1 and 3 give false.
        if (m_Index < 0 || static_cast<std::size_t>(m_Index) >= values.size())
            return false;
        value = static_cast<double>(values[static_cast<std::size_t>(m_Index)]);
        return true;
    }

private:
    const std::vector<typename PortValue<T>::type>& Values() const
    {
        return static_cast<const Port*>(m_Port)->GetValue();
    }

    int m_Index;
};

namespace
{
// Null means that the port carries another value type, which lets the caller try the next one. A
// new item is handed over as a raw pointer for AddDataItem to own.
template <class Item> HxTimeLineDataItem* SingleItem(HxOutputPortBase* port)
{
    auto* typed = dynamic_cast<typename Item::Port*>(port);
    return typed != nullptr ? new Item(typed) : nullptr;
}

template <class Item> HxTimeLineDataItem* VectorItem(HxOutputPortBase* port, int index)
{
    auto* typed = dynamic_cast<typename Item::Port*>(port);
    return typed != nullptr ? new Item(typed, index) : nullptr;
}

/// Stores the item's current value under the host's current time.
void StoreFirstPoint(const HxTimeLineDataItem& item, HxTimeLineData<double>& line)
{
    double value = 0.0;
    if (item.ReadValue(value))
        line.Set(HxSendLandweaveMessage::GetSimulationTime(), value);
}
} // namespace

HxTimelineDataAccumulator::~HxTimelineDataAccumulator()
{
    // The slot is bound to this object, so it is cut before the members it uses go.
    m_StepConnection.disconnect();
}

void HxTimelineDataAccumulator::SetModelController(HxModelController* controller)
{
    // Cutting the old connection first keeps a repeated call from sampling each step twice.
    m_StepConnection.disconnect();
    m_Controller = controller;
    if (controller != nullptr)
        m_StepConnection = controller->m_StepDone.connect(
            sigc::mem_fun(*this, &HxTimelineDataAccumulator::OnSimulationStepComplete));
}

HxTimelineDataAccumulator::Line HxTimelineDataAccumulator::AddSampledPort(HxOutputPortBase* port, int index)
{
    if (port == nullptr)
        return Line();
    // The port's real type is found by trying: a single double, a single unsigned, then vectors of
    // double, int and unsigned. The index matters for the vectors alone; a port of another type
    // yields an empty line pointer.
    HxTimeLineDataItem* item = SingleItem<HxSingleValueDataItem<double>>(port);
    if (item == nullptr)
        item = SingleItem<HxSingleValueDataItem<unsigned long>>(port);
    if (item == nullptr)
        item = VectorItem<HxValueFromVectorDataItem<double>>(port, index);
    if (item == nullptr)
        item = VectorItem<HxValueFromVectorDataItem<int>>(port, index);
    if (item == nullptr)
        item = VectorItem<HxValueFromVectorDataItem<unsigned long>>(port, index);
    return item != nullptr ? AddDataItem(item) : Line();
}

HxTimelineDataAccumulator::Line HxTimelineDataAccumulator::AddSampledPort(const std::string& blockName,
                                                                          const std::string& portName,
                                                                          int index)
{
    if (m_Controller == nullptr)
        return Line();
    // FindOutputPort takes the port name first, the reverse of the order here.
    return AddSampledPort(m_Controller->FindOutputPort(portName, blockName), index);
}

HxTimelineDataAccumulator::Line HxTimelineDataAccumulator::AddDataItem(HxTimeLineDataItem* item)
{
    if (item == nullptr || item->GetPort() == nullptr)
        return Line();
    // Owned from here on, so an exception in the steps below still frees the item.
    std::shared_ptr<HxTimeLineDataItem> owned(item);
    Line line = boost::make_shared<HxTimeLineData<double>>();
    // The item keeps a plain pointer to the port, so its entry must go when the port does.
    item->GetPort()->m_Destroyed.connect(
        sigc::mem_fun(*this, &HxTimelineDataAccumulator::OnOutputPortDestroyed));

    // The port may be written by a pass at this moment: its first value is read only while the
    // engine is held idle, quietly (the frame's busy box is for actions). Otherwise the next pass
    // gives the first point.
    if (HxSimulationEngine* engine = HxSendLandweaveMessage::GetSimulationEngine())
    {
        {
            // The inner block ends the hold before the engine is released, because the hold works
            // on the engine's own run state.
            HxRunStateHold hold(engine->m_RunState);
            if (hold.IsHeld())
                StoreFirstPoint(*item, *line);
        }
        HxSendLandweaveMessage::ReleaseSimulationEngine(*engine);
    }
    else
        StoreFirstPoint(*item, *line);

    std::lock_guard<std::mutex> lock(m_Mutex);
    // The current list is copied, not extended, since a step may be walking through it without the
    // lock. The caller receives the same line object that the entry keeps, and so sees later
    // points.
    auto items = std::make_shared<std::vector<Entry>>(*m_Items);
    items->emplace_back(std::move(owned), line);
    m_Items = std::move(items);
    return line;
}

HxTimelineDataAccumulator::Line HxTimelineDataAccumulator::GetPortData(const HxOutputPortBase* port,
                                                                       int /*index*/) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // When a port was added more than once, the line added first is returned.
    for (const Entry& entry : *m_Items)
        if (entry.first->GetPort() == port)
            return entry.second;
    return Line();
}

void HxTimelineDataAccumulator::Clear()
{
    m_StepConnection.disconnect();
    // Declared outside the locked block: the old entries are released after the mutex is free, or
    // later still if a running step holds them.
    std::shared_ptr<const std::vector<Entry>> items = std::make_shared<const std::vector<Entry>>();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        items.swap(m_Items);
    }
}

void HxTimelineDataAccumulator::OnSimulationStepComplete(boost::posix_time::ptime time,
                                                         HxModelController::ComputationPhase phase)
{
    std::shared_ptr<const std::vector<Entry>> items;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        items = m_Items;
    }
    // A reset starts the run anew, so a line with points for steps 0, 1 and 2 falls back to the
    // first before the current value is set.
    if (phase == HxModelController::EReset)
        for (const Entry& entry : *items)
            entry.second->TruncateToFirst();
    // The variable is shared by the whole loop; the test on ReadValue keeps one entry's number
    // from landing in the next entry's line.
    double value = 0.0;
    for (const Entry& entry : *items)
        if (entry.first->ReadValue(value))
            entry.second->Set(time, value);
}

void HxTimelineDataAccumulator::OnOutputPortDestroyed(const HxOutputPortBase& port)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto items = std::make_shared<std::vector<Entry>>();
    // The port is being destroyed, so its address is compared and nothing is read from it. Lines
    // already handed out live on with their holders.
    for (const Entry& entry : *m_Items)
        if (entry.first->GetPort() != &port)
            items->push_back(entry);
    m_Items = std::move(items);
}
