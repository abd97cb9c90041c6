#pragma once

// Concrete parameter and output views over test ports, as a model user interface would write them,
// for the tests of the library's views and the controls bound to them. Each view counts its
// deletions when given a counter.

#include "LandweaveMFCUISDK/HxOutputInterface.h"
#include "LandweaveMFCUISDK/HxParameterInterface.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "SdkTestTypes.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace ViewTest
{

/// An interface port of any value type: the model's value, the cached copy and the pending mark.
template <class T> class ValuePort : public HxInterfacePortBase
{
public:
    ValuePort(const HxModelBlock& block, const std::string& name, T value)
        : HxInterfacePortBase(block, name, new NoMediator), cached(value), model(value)
    {
    }

    /// A change of the user interface.
    void SetValue(T value)
    {
        ChangeUnderMutex(
            [&]
            {
                cached = std::move(value);
                pending = true;
            });
    }
    /// The engine's new value, refreshed into the cache as at model initialisation.
    void Refresh(T value)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            model = std::move(value);
        }
        RefreshCachedValue();
    }
    T Copy() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return cached;
    }

    void RefreshCachedValue() override
    {
        RefreshUnderMutex(
            [this]
            {
                if (pending)
                    return false;
                cached = model;
                return true;
            });
    }
    bool ApplyCachedValue() override
    {
        if (!pending)
            return false;
        model = cached;
        pending = false;
        return true;
    }
    std::vector<HxMapElement*> CreateMapElements() override { return {}; }

    T cached;
    T model;
    bool pending = false;

private:
    class NoMediator : public HxMementoMediator
    {
    public:
        HxVarMemento* CreateMemento(const HxInterfacePortBase&) override { return nullptr; }
        void SetMemento(HxInterfacePortBase&, HxVarMemento&) override {}
    };
};

/// Counts deletions into a counter, when given one.
class Counted
{
public:
    explicit Counted(std::atomic<int>* deletions) : m_Deletions(deletions) {}
    ~Counted()
    {
        if (m_Deletions != nullptr)
            ++*m_Deletions;
    }

private:
    std::atomic<int>* m_Deletions;
};

inline std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

/// `text` as a number, or the view's refusal.
inline double ParseNumber(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        throw std::invalid_argument("Please enter a number.");
    return value;
}

/// A number: edited at full precision, shown with two decimals.
class NumberView : public HxSingleValueParameterInterface, Counted
{
public:
    explicit NumberView(ValuePort<double>& port, std::atomic<int>* deletions = nullptr)
        : Counted(deletions), m_Port(port)
    {
        ConnectToCachedValueChangedSignal(port);
    }
    std::string GetText(bool forEditing) override
    {
        return Format(forEditing ? "%.10g" : "%.2f", m_Port.Copy());
    }
    void SetText(const std::string& text) override { m_Port.SetValue(ParseNumber(text)); }

private:
    ValuePort<double>& m_Port;
};

/// A text taken as it is, except texts starting with "!" (or every text, with `refuseAll`), refused
/// with "Not a valid value.".
class TextView : public HxSingleValueParameterInterface, Counted
{
public:
    explicit TextView(ValuePort<std::string>& port, std::atomic<int>* deletions = nullptr)
        : Counted(deletions), m_Port(port)
    {
        ConnectToCachedValueChangedSignal(port);
    }
    std::string GetText(bool) override { return m_Port.Copy(); }
    void SetText(const std::string& text) override
    {
        if (refuseAll || (!text.empty() && text[0] == '!'))
            throw std::runtime_error("Not a valid value.");
        m_Port.SetValue(text);
    }
    /// Every text is refused from now on.
    bool refuseAll = false;

private:
    ValuePort<std::string>& m_Port;
};

using Matrix = std::vector<std::vector<double>>;

/// A matrix of numbers: edited at full precision, shown with one decimal.
class MatrixView : public HxMatrixParameterInterface, Counted
{
public:
    explicit MatrixView(ValuePort<Matrix>& port, std::atomic<int>* deletions = nullptr)
        : Counted(deletions), m_Port(port)
    {
        ConnectToCachedValueChangedSignal(port);
    }
    unsigned int NRows() const override { return static_cast<unsigned int>(m_Port.Copy().size()); }
    unsigned int NCols() const override
    {
        const Matrix matrix = m_Port.Copy();
        return matrix.empty() ? 0u : static_cast<unsigned int>(matrix[0].size());
    }
    std::string GetText(unsigned int row, unsigned int col, bool forEditing) override
    {
        return Format(forEditing ? "%.10g" : "%.1f", m_Port.Copy().at(row).at(col));
    }
    void SetText(unsigned int row, unsigned int col, const char* text) override
    {
        const double value = ParseNumber(text);
        Matrix matrix = m_Port.Copy();
        matrix.at(row).at(col) = value;
        m_Port.SetValue(matrix);
    }

private:
    ValuePort<Matrix>& m_Port;
};

/// A fixed-size matrix whose cells answer "<name>:<row>,<col>" and record the texts written; `Fire`
/// stands for a change of its port.
class NamedMatrixView : public HxMatrixParameterInterface, Counted
{
public:
    NamedMatrixView(std::string name, unsigned int rows, unsigned int cols,
                    std::atomic<int>* deletions = nullptr)
        : Counted(deletions), m_Name(std::move(name)), m_Rows(rows), m_Cols(cols)
    {
    }
    unsigned int NRows() const override { return m_Rows; }
    unsigned int NCols() const override { return m_Cols; }
    std::string GetText(unsigned int row, unsigned int col, bool forEditing) override
    {
        return m_Name + ":" + std::to_string(row) + "," + std::to_string(col) + (forEditing ? "e" : "");
    }
    void SetText(unsigned int row, unsigned int col, const char* text) override
    {
        written.push_back(m_Name + ":" + std::to_string(row) + "," + std::to_string(col) + "=" + text);
    }
    void Fire() { OnCachedValueChanged(); }

    std::vector<std::string> written;

private:
    std::string m_Name;
    unsigned int m_Rows;
    unsigned int m_Cols;
};

/// The output counterpart of `NamedMatrixView`, listening to a controller's steps when given one.
class NamedMatrixOutput : public HxMatrixOutputInterface, Counted
{
public:
    NamedMatrixOutput(std::string name, unsigned int rows, unsigned int cols,
                      HxModelController* controller = nullptr, std::atomic<int>* deletions = nullptr)
        : Counted(deletions), m_Name(std::move(name)), m_Rows(rows), m_Cols(cols)
    {
        if (controller != nullptr)
            ConnectToValueChangedSignal(*controller);
    }
    unsigned int NRows() const override { return m_Rows; }
    unsigned int NCols() const override { return m_Cols; }
    std::string GetText(unsigned int row, unsigned int col) override
    {
        return m_Name + ":" + std::to_string(row) + "," + std::to_string(col);
    }
    void Fire() { OnContentsChanged(boost::posix_time::ptime(), HxModelController::EStep); }

private:
    std::string m_Name;
    unsigned int m_Rows;
    unsigned int m_Cols;
};

/// An output value of a test block: the model writes `value`, the view shows it after each step.
class NumberOutput : public HxSingleValueOutputInterface, Counted
{
public:
    NumberOutput(const std::atomic<double>& value, HxModelController& controller,
                 std::atomic<int>* deletions = nullptr)
        : Counted(deletions), m_Value(value)
    {
        ConnectToValueChangedSignal(controller);
    }
    std::string GetText(bool) override { return Format("%.3f", m_Value.load()); }

private:
    const std::atomic<double>& m_Value;
};

using Line = std::map<boost::posix_time::ptime, double>;

/// A time line of numbers, interpolated linearly between its entries and held before the first and
/// after the last; edited at full precision, shown with two decimals.
class TimeLineView : public HxSingleValueTimeLineInterface, Counted
{
public:
    explicit TimeLineView(ValuePort<Line>& port, std::atomic<int>* deletions = nullptr)
        : Counted(deletions), m_Port(port)
    {
        ConnectToCachedValueChangedSignal(port);
    }
    std::vector<boost::posix_time::ptime> GetTimes() override
    {
        std::vector<boost::posix_time::ptime> times;
        for (const auto& entry : m_Port.Copy())
            times.push_back(entry.first);
        return times;
    }
    bool AddTime(boost::posix_time::ptime time) override
    {
        Line line = m_Port.Copy();
        if (line.count(time) != 0)
            return false;
        line[time] = Value(line, time);
        m_Port.SetValue(line);
        return true;
    }
    void RemoveTime(boost::posix_time::ptime time) override
    {
        Line line = m_Port.Copy();
        line.erase(time);
        m_Port.SetValue(line);
    }
    std::string GetText(boost::posix_time::ptime time, bool forEditing) override
    {
        const Line line = m_Port.Copy();
        return line.empty() ? std::string() : Format(forEditing ? "%.10g" : "%.2f", Value(line, time));
    }
    void SetText(boost::posix_time::ptime time, const char* text) override
    {
        const double value = ParseNumber(text);
        Line line = m_Port.Copy();
        line[time] = value;
        m_Port.SetValue(line);
    }

    static double Value(const Line& line, boost::posix_time::ptime time)
    {
        if (line.empty())
            return 0;
        auto after = line.lower_bound(time);
        if (after == line.end())
            return line.rbegin()->second;
        if (after->first == time || after == line.begin())
            return after->second;
        auto before = std::prev(after);
        const double span = static_cast<double>((after->first - before->first).total_seconds());
        const double part = static_cast<double>((time - before->first).total_seconds());
        return before->second + (after->second - before->second) * part / span;
    }

private:
    ValuePort<Line>& m_Port;
};

inline boost::posix_time::ptime Year(int year)
{
    return boost::posix_time::ptime(boost::gregorian::date(year, 1, 1));
}

} // namespace ViewTest

namespace ViewTest
{

using TextMatrix = std::vector<std::vector<std::string>>;

/// A matrix of texts taken as they are, except texts starting with "!", refused with "Not a valid
/// value.".
class TextMatrixView : public HxMatrixParameterInterface, Counted
{
public:
    explicit TextMatrixView(ValuePort<TextMatrix>& port, std::atomic<int>* deletions = nullptr)
        : Counted(deletions), m_Port(port)
    {
        ConnectToCachedValueChangedSignal(port);
    }
    unsigned int NRows() const override { return static_cast<unsigned int>(m_Port.Copy().size()); }
    unsigned int NCols() const override
    {
        const TextMatrix matrix = m_Port.Copy();
        return matrix.empty() ? 0u : static_cast<unsigned int>(matrix[0].size());
    }
    std::string GetText(unsigned int row, unsigned int col, bool) override
    {
        return m_Port.Copy().at(row).at(col);
    }
    void SetText(unsigned int row, unsigned int col, const char* text) override
    {
        if (text[0] == '!')
            throw std::runtime_error("Not a valid value.");
        TextMatrix matrix = m_Port.Copy();
        matrix.at(row).at(col) = text;
        m_Port.SetValue(matrix);
    }

private:
    ValuePort<TextMatrix>& m_Port;
};

} // namespace ViewTest

namespace ViewTest
{

using VectorLine = std::map<boost::posix_time::ptime, std::vector<double>>;

/// A time line of `NValues` numbers per moment; a moment without an entry shows the values of the
/// entry before it (or the first). Edited at full precision, shown with two decimals.
class VectorTimeLineView : public HxVectorTimeLineInterface, Counted
{
public:
    VectorTimeLineView(ValuePort<VectorLine>& port, unsigned int values,
                       std::atomic<int>* deletions = nullptr)
        : Counted(deletions), m_Port(port), m_Values(values)
    {
        ConnectToCachedValueChangedSignal(port);
    }
    std::vector<boost::posix_time::ptime> GetTimes() override
    {
        std::vector<boost::posix_time::ptime> times;
        for (const auto& entry : m_Port.Copy())
            times.push_back(entry.first);
        return times;
    }
    bool AddTime(boost::posix_time::ptime time) override
    {
        VectorLine line = m_Port.Copy();
        if (line.count(time) != 0)
            return false;
        line[time] = std::vector<double>(m_Values, 0.0);
        m_Port.SetValue(line);
        return true;
    }
    void RemoveTime(boost::posix_time::ptime time) override
    {
        VectorLine line = m_Port.Copy();
        line.erase(time);
        m_Port.SetValue(line);
        removed.push_back(time);
    }
    unsigned int NValues() override { return m_Values; }
    std::string GetText(boost::posix_time::ptime time, unsigned int index, bool forEditing) override
    {
        const VectorLine line = m_Port.Copy();
        if (line.empty())
            return std::string();
        auto at = line.upper_bound(time);
        if (at != line.begin())
            --at;
        return Format(forEditing ? "%.10g" : "%.2f", at->second.at(index));
    }
    void SetText(boost::posix_time::ptime time, unsigned int index, const char* text) override
    {
        const double value = ParseNumber(text);
        VectorLine line = m_Port.Copy();
        std::vector<double>& values = line[time];
        values.resize(m_Values);
        values.at(index) = value;
        m_Port.SetValue(line);
    }

    std::vector<boost::posix_time::ptime> removed;

private:
    ValuePort<VectorLine>& m_Port;
    unsigned int m_Values;
};

using FileLine = std::map<boost::posix_time::ptime, std::string>;

/// A time line of file names; names starting with "!" are refused with "Not a raster map.".
class FileTimeLineView : public HxSingleValueTimeLineInterface, Counted
{
public:
    explicit FileTimeLineView(ValuePort<FileLine>& port, std::atomic<int>* deletions = nullptr)
        : Counted(deletions), m_Port(port)
    {
        ConnectToCachedValueChangedSignal(port);
    }
    std::vector<boost::posix_time::ptime> GetTimes() override
    {
        std::vector<boost::posix_time::ptime> times;
        for (const auto& entry : m_Port.Copy())
            times.push_back(entry.first);
        return times;
    }
    bool AddTime(boost::posix_time::ptime time) override
    {
        FileLine line = m_Port.Copy();
        if (line.count(time) != 0)
            return false;
        line[time] = std::string();
        m_Port.SetValue(line);
        return true;
    }
    void RemoveTime(boost::posix_time::ptime time) override
    {
        FileLine line = m_Port.Copy();
        line.erase(time);
        m_Port.SetValue(line);
    }
    std::string GetText(boost::posix_time::ptime time, bool) override
    {
        const FileLine line = m_Port.Copy();
        auto found = line.find(time);
        return found != line.end() ? found->second : std::string();
    }
    void SetText(boost::posix_time::ptime time, const char* text) override
    {
        if (text[0] == '!')
            throw std::runtime_error("Not a raster map.");
        FileLine line = m_Port.Copy();
        line[time] = text;
        m_Port.SetValue(line);
    }

private:
    ValuePort<FileLine>& m_Port;
};

} // namespace ViewTest
