#pragma once

#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/function.hpp>
#include <sigc++/trackable.h>

#include <string>
#include <utility>
#include <vector>

/// A read-only text view of one model output for the controls of the library: the control installs
/// its refresh as `m_ChangedCallback`, which runs after every computed pass. The view listens to the
/// controller's window-thread step signal, so the callback runs on the window thread; a concrete view
/// reads its output port in a way that is safe against the simulation writing the next pass. Copies
/// take the callback, never connections.
class HxOutputInterface : public sigc::trackable
{
public:
    HxOutputInterface() = default;
    HxOutputInterface(const HxOutputInterface& other);
    HxOutputInterface& operator=(const HxOutputInterface& other);
    virtual ~HxOutputInterface();

    boost::function<void()> m_ChangedCallback;

protected:
    /// Links `controller`'s window-thread step signal to `OnContentsChanged`; the link ends with the view.
    void ConnectToValueChangedSignal(HxModelController& controller);
    /// Calls `m_ChangedCallback` when there is one; the pass's time and phase are not used.
    void OnContentsChanged(boost::posix_time::ptime time, HxModelController::ComputationPhase phase);
};

/// One output value as text; the controls ask for the display text (`forEditing` false).
class HxSingleValueOutputInterface : public HxOutputInterface
{
public:
    virtual std::string GetText(bool forEditing) = 0;
};

/// A matrix of output values as texts, rows and columns numbered from 0.
class HxMatrixOutputInterface : public HxOutputInterface
{
public:
    virtual unsigned int NRows() const = 0;
    virtual unsigned int NCols() const = 0;
    virtual std::string GetText(unsigned int row, unsigned int col) = 0;
};

/// Several matrix outputs side by side as one wider matrix, as `HxCompositeMatrixParameterInterface`
/// joins parameters: columns in order, the rows of the first component. Owns the components; null
/// entries are skipped. A change of any component reaches this view's callback.
class HxCompositeMatrixOutputInterface : public HxMatrixOutputInterface
{
public:
    explicit HxCompositeMatrixOutputInterface(std::vector<HxMatrixOutputInterface*> components);
    ~HxCompositeMatrixOutputInterface() override;
    HxCompositeMatrixOutputInterface(const HxCompositeMatrixOutputInterface&) = delete;
    HxCompositeMatrixOutputInterface& operator=(const HxCompositeMatrixOutputInterface&) = delete;

    unsigned int NRows() const override;
    unsigned int NCols() const override;
    /// Throws `std::invalid_argument` "col out of range" for a column beyond the total.
    std::string GetText(unsigned int row, unsigned int col) override;

protected:
    void Connect();

private:
    std::vector<HxMatrixOutputInterface*> m_Components;
};
