#pragma once

#include "LandweaveMFCUISDK/HxRelay.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/function.hpp>
#include <sigc++/trackable.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class HxInterfacePortBase;

/// A text-based view of one interface port for the controls of the library: the control installs
/// its refresh as `m_ChangedCallback`, which runs when the port's cached value changes, on whatever
/// thread changed it. The port's signal reaches the view through a relay, so a view deleted on the
/// window thread while a worker fires the signal is reached no more, and its connection is never cut
/// while the worker may emit. Copies take the callback and the flag, never connections.
class HxParameterInterface : public sigc::trackable
{
public:
    HxParameterInterface();
    HxParameterInterface(const HxParameterInterface& other);
    HxParameterInterface& operator=(const HxParameterInterface& other);
    /// Cuts the port's relay first: a change under way on another thread is waited for, and none
    /// starts afterwards.
    virtual ~HxParameterInterface();

    /// Sets `m_ChangedCallback` (and the flag) while no change is being delivered: for a view whose
    /// port may already fire on another thread.
    void SetChangedCallback(boost::function<void()> callback);
    void SetSuppressChangedCallback(bool suppress);

    /// Called on a change of the port's cached value unless `m_SuppressChangedCallback` is set.
    boost::function<void()> m_ChangedCallback;
    /// Keeps the echo of the view's own writes from the control.
    bool m_SuppressChangedCallback = false;

protected:
    /// Links the port's cached-value-changed signal to `OnCachedValueChanged` of this view; waits for
    /// an emission under way on another thread, so a view may come while a worker refreshes its port.
    /// The caller must not hold the port's mutex.
    void ConnectToCachedValueChangedSignal(HxInterfacePortBase& port);
    void OnCachedValueChanged();
    /// The relay of the port's signal: a derived view runs its own deliveries through it.
    LandweaveMFCUISDK::HxRelay& PortRelay() const { return *m_PortRelay; }

private:
    std::unique_ptr<LandweaveMFCUISDK::HxRelay> m_PortRelay;
};

/// A choice among options: their texts in display order, the position of the current one, and the
/// choice of another by its position.
class HxEnumParameterInterface : public HxParameterInterface
{
public:
    virtual std::vector<std::string> GetOptions() = 0;
    virtual int GetIndex() = 0;
    virtual void SetIndex(int index) = 0;
};

/// One value as text. `GetText(true)` is the text a user starts editing from, `GetText(false)` the
/// one to display. `SetText` throws a `std::exception` whose `what()` is fit for the user when it
/// cannot take the text, and then changes nothing.
class HxSingleValueParameterInterface : public HxParameterInterface
{
public:
    virtual std::string GetText(bool forEditing) = 0;
    virtual void SetText(const std::string& text) = 0;
};

/// A matrix of values as texts, rows and columns numbered from 0; texts as for a single value.
class HxMatrixParameterInterface : public HxParameterInterface
{
public:
    virtual unsigned int NRows() const = 0;
    virtual unsigned int NCols() const = 0;
    virtual std::string GetText(unsigned int row, unsigned int col, bool forEditing) = 0;
    virtual void SetText(unsigned int row, unsigned int col, const char* text) = 0;
};

/// Values held at moments. `GetTimes` answers the moments ascending; `AddTime` answers false and
/// changes nothing when the moment has an entry already.
class HxTimeLineInterface : public HxParameterInterface
{
public:
    virtual std::vector<boost::posix_time::ptime> GetTimes() = 0;
    virtual bool AddTime(boost::posix_time::ptime time) = 0;
    virtual void RemoveTime(boost::posix_time::ptime time) = 0;
};

/// A time line of one value per moment. `GetText` of a moment without an entry of its own answers
/// the value the line interpolates there.
class HxSingleValueTimeLineInterface : public HxTimeLineInterface
{
public:
    virtual std::string GetText(boost::posix_time::ptime time, bool forEditing) = 0;
    virtual void SetText(boost::posix_time::ptime time, const char* text) = 0;
};

/// A time line of `NValues` values per moment, indexed from 0.
class HxVectorTimeLineInterface : public HxTimeLineInterface
{
public:
    virtual unsigned int NValues() = 0;
    virtual std::string GetText(boost::posix_time::ptime time, unsigned int index, bool forEditing) = 0;
    virtual void SetText(boost::posix_time::ptime time, unsigned int index, const char* text) = 0;
};

/// Several matrix views side by side as one wider matrix: its columns are the components' columns in
/// order, its rows those of the first component (the others' row counts are not consulted, and a row
/// is passed on unchecked). Owns the components; null entries are skipped. A change of any component
/// reaches this view's callback.
class HxCompositeMatrixParameterInterface : public HxMatrixParameterInterface
{
public:
    explicit HxCompositeMatrixParameterInterface(std::vector<HxMatrixParameterInterface*> components);
    ~HxCompositeMatrixParameterInterface() override;
    HxCompositeMatrixParameterInterface(const HxCompositeMatrixParameterInterface&) = delete;
    HxCompositeMatrixParameterInterface& operator=(const HxCompositeMatrixParameterInterface&) = delete;

    unsigned int NRows() const override;
    unsigned int NCols() const override;
    /// Both throw `std::invalid_argument` "col out of range" for a column beyond the total.
    std::string GetText(unsigned int row, unsigned int col, bool forEditing) override;
    void SetText(unsigned int row, unsigned int col, const char* text) override;

protected:
    /// Makes each component's change a change of this view; whatever callback it had is replaced.
    void Connect();

private:
    /// The component holding composite column `col` and the column within it.
    std::pair<HxMatrixParameterInterface*, unsigned int> Locate(unsigned int col) const;

    std::vector<HxMatrixParameterInterface*> m_Components;
};
