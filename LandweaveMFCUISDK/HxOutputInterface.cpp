/*
 * Passes the controller's step signal on to the change callback of a matrix view, and joins
 * several matrix views side by side into one. The composite puts its own handler into its
 * components, so a change in one of them runs the composite's callback. Columns are numbered
 * through from the first component to the last, with null entries skipped.
 */
#include "LandweaveMFCUISDK/HxOutputInterface.h"

#include <sigc++/functors/mem_fun.h>

#include <stdexcept>

HxOutputInterface::HxOutputInterface(const HxOutputInterface& other)
    : sigc::trackable(), m_ChangedCallback(other.m_ChangedCallback)
{
}

HxOutputInterface& HxOutputInterface::operator=(const HxOutputInterface& other)
{
    if (this == &other)
        return *this;
    // The connections of this view end; the other's are not taken.
    notify_callbacks();
    m_ChangedCallback = other.m_ChangedCallback;
    return *this;
}

HxOutputInterface::~HxOutputInterface()
{
    m_ChangedCallback.clear();
}

void HxOutputInterface::ConnectToValueChangedSignal(HxModelController& controller)
{
    // The view is a sigc::trackable, so this connection ends by itself when the view is destroyed.
    controller.m_UIStepDone.connect(sigc::mem_fun(*this, &HxOutputInterface::OnContentsChanged));
}

void HxOutputInterface::OnContentsChanged(boost::posix_time::ptime, HxModelController::ComputationPhase)
{
    if (!m_ChangedCallback.empty())
        m_ChangedCallback();
}

HxCompositeMatrixOutputInterface::HxCompositeMatrixOutputInterface(
    std::vector<HxMatrixOutputInterface*> components)
    : m_Components(std::move(components))
{
    Connect();
}

HxCompositeMatrixOutputInterface::~HxCompositeMatrixOutputInterface()
{
    // The composite owns its components; deleting a null entry does nothing.
    for (HxMatrixOutputInterface* component : m_Components)
        delete component;
}

void HxCompositeMatrixOutputInterface::Connect()
{
    // This replaces a callback that a component had before, so listeners belong on the composite.
    for (HxMatrixOutputInterface* component : m_Components)
        if (component != nullptr)
            component->m_ChangedCallback = [this]
            {
                // OnContentsChanged reads neither argument, so these values are mere fillers.
                OnContentsChanged(boost::posix_time::ptime(), HxModelController::ComputationPhase(0));
            };
}

unsigned int HxCompositeMatrixOutputInterface::NRows() const
{
    // The first component that is not null decides the row count; the others are not asked.
    for (const HxMatrixOutputInterface* component : m_Components)
        if (component != nullptr)
            return component->NRows();
    return 0;
}

unsigned int HxCompositeMatrixOutputInterface::NCols() const
{
    unsigned int columns = 0;
    for (const HxMatrixOutputInterface* component : m_Components)
        if (component != nullptr)
            columns += component->NCols();
    return columns;
}

std::string HxCompositeMatrixOutputInterface::GetText(unsigned int row, unsigned int col)
{
    // For components of 2 and 3 columns, column 3 is past the first, becomes 1 and is read from
    // the second. Column 5 becomes 3, then 0, and ends in the exception.
    for (HxMatrixOutputInterface* component : m_Components)
    {
        if (component == nullptr)
            continue;
        const unsigned int columns = component->NCols();
        if (col < columns)
            return component->GetText(row, col);
        col -= columns;
    }
    throw std::invalid_argument("col out of range");
}
