// The model of the engine benchmarks: trivial blocks with up to two inputs, optionally busy for a
// while in their transitory phase, coupled as a chain, a grid or not at all.

#pragma once

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxInputPortBase.h"
#include "LandweaveSDK/HxModelConnection.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxVarBase.h"

#include "bench_timing.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EngineBench
{
using boost::posix_time::ptime;

class Value : public HxVarBase
{
public:
    Value(const char* id, HxVarType type) : HxVarBase(id), value(0), m_Type(type) {}
    HxVarType GetVarType() const override { return m_Type; }
    bool OnRead(const xercesc::DOMElement*) override { return true; }
    bool OnWrite(xercesc::DOMElement*) const override { return true; }
    bool IsEqual(const HxVarBase& other) const override
    {
        return value == static_cast<const Value&>(other).value;
    }
    bool CopyValue(const HxVarBase& source) override
    {
        value = static_cast<const Value&>(source).value;
        return true;
    }

    long value;

private:
    HxVarType m_Type;
};

class Input : public HxInputPortBase
{
public:
    Input(const HxModelBlock& block, const std::string& name)
        : HxPort(block, name), HxInputPortBase(block, name)
    {
    }
    void Connect(const HxOutputPortBase& output) override { m_Output = &output; }
    void Disconnect() override { m_Output = nullptr; }
    const HxOutputPortBase* OutputPort() const override { return m_Output; }

private:
    const HxOutputPortBase* m_Output = nullptr;
};

class Output : public HxOutputPortBase
{
public:
    Output(const HxModelBlock& block, const Value& variable)
        : HxPort(block, variable.GetXmlID()),
          HxOutputPortBase(block, variable.GetXmlID(), variable.GetVarType()), variable(variable)
    {
    }
    std::vector<HxMapElement*> CreateMapElements() const override { return {}; }

    const Value& variable;
};

/// A parameter, a counter and a transitory value that adds the parameter to the upstream blocks'
/// values; the transitory phase may keep a core busy for `busy` first.
class TrivialBlock : public HxElementaryModelBlock
{
public:
    TrivialBlock(const std::string& id, int inputs,
                 std::chrono::microseconds busy = std::chrono::microseconds(0))
        : HxElementaryModelBlock(id, Yearly), p("p", Parameter), count("count", Accumulating),
          t("t", Transitory), m_Busy(busy)
    {
        RegisterVariable(p, true, false);
        RegisterVariable(count, false, false);
        RegisterVariable(t, false, false);
        RegisterOutputPort(new Output(*this, t));
        for (int i = 0; i < inputs; ++i)
        {
            ins.emplace_back(new Input(*this, "in" + std::to_string(i)));
            RegisterInputPort(*ins.back());
            AddTransitoryDependency(*ins.back(), false);
        }
        p.value = 1;
    }

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "Trivial"; }
    const char* GetLibraryName() const override { return "Bench.dll"; }

    void UpdateTimeLines(ptime) override { p.value = 1; }
    void ComputeAccumulatingVariables(ptime) override { ++count.value; }
    void DoReset(ptime) override { count.value = 0; }
    void ComputeTransitoryVariables(ptime) override
    {
        if (m_Busy.count() > 0)
        {
            const auto until = std::chrono::steady_clock::now() + m_Busy;
            while (std::chrono::steady_clock::now() < until)
            {
            }
        }
        long sum = p.value;
        for (const auto& in : ins)
        {
            const HxOutputPortBase* upstream = in->OutputPort();
            if (upstream != nullptr)
                sum += static_cast<const Output*>(upstream)->variable.value;
        }
        t.value = sum;
    }

    Value p, count, t;
    std::vector<std::unique_ptr<Input>> ins;

private:
    std::chrono::microseconds m_Busy;
};

/// A controller with its blocks, listened to by `engine`.
struct Model
{
    explicit Model(HxSimulationEngine& engine) : engine(engine)
    {
        controller.m_ModelConnected.connect(sigc::mem_fun(engine, &HxSimulationEngine::OnModelConnected));
        controller.m_ModelBlockNeedsUpdate.connect(
            sigc::mem_fun(engine, &HxSimulationEngine::OnModelBlockNeedsUpdate));
    }

    TrivialBlock& Add(int inputs, std::chrono::microseconds busy = std::chrono::microseconds(0))
    {
        blocks.push_back(new TrivialBlock("B" + std::to_string(blocks.size()), inputs, busy));
        controller.AddModelBlock(*blocks.back());
        return *blocks.back();
    }
    void Feed(TrivialBlock& consumer, int input, TrivialBlock& producer)
    {
        controller.AddModelConnection(
            HxModelConnection(consumer.ins[input].get(), producer.GetOutputPort("t")));
    }
    /// Couples the model; answers the seconds it took.
    double Couple()
    {
        const auto start = std::chrono::steady_clock::now();
        controller.ConnectModel();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    HxSimulationEngine& engine;
    HxModelController controller;
    std::vector<TrivialBlock*> blocks;
};

/// `count` blocks in a chain, built from its end so that every block waits for one of a higher index.
inline void BuildChain(Model& model, int count)
{
    for (int i = 0; i < count; ++i)
        model.Add(i + 1 < count ? 1 : 0);
    for (int i = 0; i + 1 < count; ++i)
        model.Feed(*model.blocks[i], 0, *model.blocks[i + 1]);
}

/// A side x side grid: each block reads its left and upper neighbour.
inline void BuildGrid(Model& model, int side)
{
    for (int row = 0; row < side; ++row)
    {
        for (int column = 0; column < side; ++column)
            model.Add((row > 0 ? 1 : 0) + (column > 0 ? 1 : 0));
    }
    for (int row = 0; row < side; ++row)
    {
        for (int column = 0; column < side; ++column)
        {
            TrivialBlock& block = *model.blocks[row * side + column];
            int input = 0;
            if (column > 0)
                model.Feed(block, input++, *model.blocks[row * side + column - 1]);
            if (row > 0)
                model.Feed(block, input++, *model.blocks[(row - 1) * side + column]);
        }
    }
}

/// The best of `repeats` couplings of a model that `build` makes anew each time.
inline double BestCoupling(int repeats, const std::function<void(Model&)>& build)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i)
    {
        HxSimulationEngine engine;
        Model model(engine);
        build(model);
        best = std::min(best, model.Couple());
    }
    return best;
}

} // namespace EngineBench
