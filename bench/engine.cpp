// Runs a chain of trivial blocks through yearly steps with the simulation engine and, as its peer in
// the same run, with a plain loop that calls the same block computations directly. Prints both per
// block-pass (one block through its three phases), the framework's overhead per block-pass
// (engine - peer; goal: under 2 µs) and the ratio engine / peer.
//
//   bench_engine [blocks] [steps]      defaults: 200 blocks, 1000 steps

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxInputPortBase.h"
#include "LandweaveSDK/HxModelConnection.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxVarBase.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using boost::posix_time::ptime;

namespace
{
constexpr int kRepeats = 5;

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
    Input(const HxModelBlock& block, const char* name) : HxPort(block, name), HxInputPortBase(block, name) {}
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

/// A parameter, a counter and a transitory value that adds the parameter to the upstream block's.
class TrivialBlock : public HxElementaryModelBlock
{
public:
    TrivialBlock(const std::string& id, bool withInput)
        : HxElementaryModelBlock(id, Yearly), p("p", Parameter), count("count", Accumulating),
          t("t", Transitory), in(*this, "in")
    {
        RegisterVariable(p, true, false);
        RegisterVariable(count, false, false);
        RegisterVariable(t, false, false);
        RegisterOutputPort(new Output(*this, t));
        if (withInput)
        {
            RegisterInputPort(in);
            AddTransitoryDependency(in, false);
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
        const HxOutputPortBase* upstream = in.OutputPort();
        t.value = p.value + (upstream != nullptr ? static_cast<const Output*>(upstream)->variable.value : 0);
    }

    Value p, count, t;
    Input in;
};

double BestSeconds(const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < kRepeats; ++i)
    {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}
} // namespace

int main(int argc, char** argv)
{
    const int blockCount = argc > 1 ? std::atoi(argv[1]) : 200;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (blockCount < 1 || steps < 1)
    {
        std::fprintf(stderr, "usage: bench_engine [blocks] [steps]\n");
        return 2;
    }

    HxModelController controller;
    HxSimulationEngine engine;
    controller.m_ModelConnected.connect(sigc::mem_fun(engine, &HxSimulationEngine::OnModelConnected));
    controller.m_ModelBlockNeedsUpdate.connect(
        sigc::mem_fun(engine, &HxSimulationEngine::OnModelBlockNeedsUpdate));
    std::vector<TrivialBlock*> blocks;
    for (int i = 0; i < blockCount; ++i)
    {
        // Built from the end of the chain, so that every block waits for one of a higher index.
        blocks.push_back(new TrivialBlock("B" + std::to_string(i), i + 1 < blockCount));
        controller.AddModelBlock(*blocks.back());
    }
    for (int i = 0; i + 1 < blockCount; ++i)
        controller.AddModelConnection(HxModelConnection(&blocks[i]->in, blocks[i + 1]->GetOutputPort("t")));

    const auto coupleStart = std::chrono::steady_clock::now();
    controller.ConnectModel();
    const std::chrono::duration<double> coupling = std::chrono::steady_clock::now() - coupleStart;

    const ptime start(boost::gregorian::date(2000, 1, 1));
    const ptime until(boost::gregorian::date(2000 + steps, 1, 1));
    engine.SetSimulationStartTime(start);
    engine.SetSimulationEndTime(until);

    // The peer: the same three computations of every block, in the chain's order, called directly.
    const double peer =
        BestSeconds([] {},
                    [&]
                    {
                        ptime time = start;
                        for (int s = 0; s < steps; ++s)
                        {
                            time += boost::gregorian::years(1);
                            for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
                            {
                                (*block)->UpdateTimeLines(time);
                                (*block)->ComputeAccumulatingVariables(time);
                                (*block)->ComputeTransitoryVariables(time);
                            }
                        }
                    });
    const long peerResult = blocks.front()->t.value;

    const double framework =
        BestSeconds([&] { engine.Reset(controller); }, [&] { engine.Run(controller, until); });
    if (engine.GetSimulationTime() != until || blocks.front()->t.value != peerResult ||
        blocks.front()->count.value != steps)
    {
        std::fprintf(stderr, "the engine did not run the model as the peer did\n");
        return 1;
    }

    const double passes = static_cast<double>(blockCount) * steps;
    const double peerNs = peer * 1e9 / passes;
    const double engineNs = framework * 1e9 / passes;
    std::printf("model: %d blocks in a chain, %d yearly steps (%.0f block-passes); coupling took %.1f ms\n",
                blockCount, steps, passes, coupling.count() * 1e3);
    std::printf("peer (direct calls): %8.1f ns per block-pass\n", peerNs);
    std::printf("engine:              %8.1f ns per block-pass\n", engineNs);
    std::printf("overhead:            %8.1f ns per block-pass (goal: under 2000 ns)\n", engineNs - peerNs);
    std::printf("ratio engine / peer: %8.1f\n", engineNs / peerNs);
    return 0;
}
