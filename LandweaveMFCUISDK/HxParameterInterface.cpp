/*
 * Reports changes of a port's cached value to a view's callback, and joins several editable matrix
 * views side by side into one. Port calls and changes of the callback or the suppress flag run
 * under the mutex of the view's relay. Cutting the relay turns connections still held elsewhere
 * into calls without effect. The composite listens to its components through its own relay and
 * sends reads and writes to the component that holds the column.
 */
#include "LandweaveMFCUISDK/HxParameterInterface.h"

#include "LandweaveSDK/HxInterfacePortBase.h"

#include <stdexcept>

HxParameterInterface::HxParameterInterface() : m_PortRelay(std::make_unique<LandweaveMFCUISDK::HxRelay>()) {}

// The copy gets a relay of its own, so cutting one view does not silence the other.
HxParameterInterface::HxParameterInterface(const HxParameterInterface& other)
    : sigc::trackable(), m_ChangedCallback(other.m_ChangedCallback),
      m_SuppressChangedCallback(other.m_SuppressChangedCallback),
      m_PortRelay(std::make_unique<LandweaveMFCUISDK::HxRelay>())
{
}

HxParameterInterface& HxParameterInterface::operator=(const HxParameterInterface& other)
{
    // Without this test, assigning a view to itself would end its own connections.
    if (this == &other)
        return *this;
    // The connections of this view end; the other's are not taken.
    m_PortRelay->Cut();
    // A relay that was cut stays dead, so later connections need a fresh one; wrappers made by the
    // old relay keep its dead state.
    m_PortRelay = std::make_unique<LandweaveMFCUISDK::HxRelay>();
    notify_callbacks();
    m_ChangedCallback = other.m_ChangedCallback;
    m_SuppressChangedCallback = other.m_SuppressChangedCallback;
    return *this;
}

HxParameterInterface::~HxParameterInterface()
{
    // Cut waits for a port call running on another thread and blocks later ones, so the callback
    // is not cleared in the middle of its use.
    m_PortRelay->Cut();
    m_ChangedCallback.clear();
}

void HxParameterInterface::SetChangedCallback(boost::function<void()> callback)
{
    m_PortRelay->RunLocked([this, &callback] { m_ChangedCallback = std::move(callback); });
}

void HxParameterInterface::SetSuppressChangedCallback(bool suppress)
{
    m_PortRelay->RunLocked([this, suppress] { m_SuppressChangedCallback = suppress; });
}

void HxParameterInterface::ConnectToCachedValueChangedSignal(HxInterfacePortBase& port)
{
    // The port may keep this function longer than the view lives; the relay then makes it do
    // nothing.
    port.ConnectToCachedValueChanged(m_PortRelay->Direct([this] { OnCachedValueChanged(); }));
}

void HxParameterInterface::OnCachedValueChanged()
{
    // A change that arrives while suppressed is dropped, not reported later.
    if (!m_SuppressChangedCallback && !m_ChangedCallback.empty())
        m_ChangedCallback();
}

HxCompositeMatrixParameterInterface::HxCompositeMatrixParameterInterface(
    std::vector<HxMatrixParameterInterface*> components)
    : m_Components(std::move(components))
{
    Connect();
}

HxCompositeMatrixParameterInterface::~HxCompositeMatrixParameterInterface()
{
    // No component change may reach this view while it goes.
    PortRelay().Cut();
    for (HxMatrixParameterInterface* component : m_Components)
        delete component;
}

void HxCompositeMatrixParameterInterface::Connect()
{
    // A component change takes the component's lock first and the composite's second. Code that
    // takes both must keep this order, or two threads could block each other.
    for (HxMatrixParameterInterface* component : m_Components)
        if (component != nullptr)
            component->SetChangedCallback(PortRelay().Direct([this] { OnCachedValueChanged(); }));
}

unsigned int HxCompositeMatrixParameterInterface::NRows() const
{
    for (const HxMatrixParameterInterface* component : m_Components)
        if (component != nullptr)
            return component->NRows();
    return 0;
}

unsigned int HxCompositeMatrixParameterInterface::NCols() const
{
    unsigned int columns = 0;
    for (const HxMatrixParameterInterface* component : m_Components)
        if (component != nullptr)
            columns += component->NCols();
    return columns;
}

// Translates a composite column into a component and its own column. With widths of 4 and 2,
// column 5 gives the second component and column 1, while column 6 throws. The component returned
// is not null.
std::pair<HxMatrixParameterInterface*, unsigned int>
HxCompositeMatrixParameterInterface::Locate(unsigned int col) const
{
    for (HxMatrixParameterInterface* component : m_Components)
    {
        if (component == nullptr)
            continue;
        const unsigned int columns = component->NCols();
        if (col < columns)
            return {component, col};
        col -= columns;
    }
    throw std::invalid_argument("col out of range");
}

std::string HxCompositeMatrixParameterInterface::GetText(unsigned int row, unsigned int col, bool forEditing)
{
    const auto located = Locate(col);
    return located.first->GetText(row, located.second, forEditing);
}

void HxCompositeMatrixParameterInterface::SetText(unsigned int row, unsigned int col, const char* text)
{
    // Reading and writing share Locate, so text goes back to the cell it came from, and a bad
    // column throws before a component is touched.
    const auto located = Locate(col);
    located.first->SetText(row, located.second, text);
}
