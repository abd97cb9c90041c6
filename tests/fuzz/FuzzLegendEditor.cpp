// HxLegendEditorModel: a legend file read from the input, then the edits that follow it applied in
// order as the legend editor's table and buttons apply them, with the label and class-bound dialogs'
// logic between them. Whatever the order, the model keeps its own state whole (every vector holds
// the classes shown), and an accepted legend has the classes shown, writes and reads back.
//
// Input: the legend file, a line "====", one edit a line, and optionally another "====" line and a
// legend file that the import offers. An edit is a letter and its arguments:
//   n COUNT           number of classes        s DELTA           a spin step
//   k KIND            0 categoric, 1 intervals b ROW u|l TEXT    a bound typed into the table
//   v ROW COLOUR      a colour cell            t ROW TEXT        a label cell
//   d VALUE...        the layer's values       c                 classes from the data
//   g START END       colours along a gradient L PATTERN DECIMALS UNIT   the label dialog, then OK
//   B METHOD ORDER    the class-bound dialog   i                 import the second legend
//   a                 OK
// Counts are kept to a few hundred classes so that every input runs in a moment.
#include "FuzzSupport.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateClassBoundsModel.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsModel.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradient.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataAnalyser.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditorModel.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int MaxClasses = 300;
constexpr std::size_t MaxEdits = 64;

/// Counts the boxes instead of printing them, and offers the import file when there is one.
class Boxes : public LandweaveLib::UI::HxMessageBoxHandler
{
public:
    int ShowMessageBox(const std::string&, const std::string&, unsigned style) override
    {
        return LandweaveLib::UI::HxHeadlessMessageBoxHandler::DefaultAnswer(style);
    }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    bool PromptForFile(const LandweaveLib::UI::HxFilePrompt&, std::string& fileName, int&) override
    {
        fileName = importFile;
        return !importFile.empty();
    }
    bool PromptForColour(uint32_t&) override { return false; }
    bool IsInteractive() const override { return false; }
    std::string importFile;
};

class Values : public HxLegendDataProvider
{
public:
    explicit Values(std::vector<double> values) : m_Values(std::move(values)) {}
    uint64_t GetNumberOfValues() override { return m_Values.size(); }
    bool GetValues(std::vector<double>& values) override
    {
        values.insert(values.end(), m_Values.begin(), m_Values.end());
        return true;
    }
    bool GetRandomSample(std::vector<double>& values, unsigned sampleSize, unsigned) override
    {
        for (unsigned i = 0; i < sampleSize && i < m_Values.size(); ++i)
            values.push_back(m_Values[i]);
        return true;
    }

private:
    std::vector<double> m_Values;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_legend_editor: %s\n", what);
    std::abort();
}

void CheckWhole(const HxLegendEditorModel& model)
{
    const auto n = static_cast<std::size_t>(model.classes);
    if (model.classes < 0 || model.values.size() < n || model.labels.size() < n)
        Fail("fewer colours or labels than classes");
    if (model.IsIntervals() && (model.lowerBounds.size() < n || model.upperBounds.size() < n))
        Fail("fewer bounds than classes");
}

int Count(std::istream& in)
{
    long value = 0;
    in >> value;
    return static_cast<int>(value % (MaxClasses + 1));
}

void Edit(HxLegendEditorModel& model, const std::string& line)
{
    std::istringstream in(line.size() > 1 ? line.substr(1) : std::string());
    switch (line.empty() ? ' ' : line[0])
    {
    case 'n':
        model.SetNumberOfClasses(Count(in));
        break;
    case 's':
    {
        int delta = 0;
        in >> delta;
        if (model.classes < MaxClasses)
            model.Spin(delta);
        break;
    }
    case 'k':
    {
        int kind = 0;
        in >> kind;
        model.SetKind(kind);
        break;
    }
    case 'b':
    {
        int row = 0;
        std::string side;
        in >> row >> side;
        std::string text;
        std::getline(in, text);
        model.EditBound(row, side == "u", text);
        break;
    }
    case 'v':
    {
        int row = 0;
        uint32_t colour = 0;
        in >> row >> colour;
        if (row >= 0 && row < model.classes)
            model.values[static_cast<std::size_t>(row)] = colour;
        break;
    }
    case 't':
    {
        int row = 0;
        in >> row;
        std::string text;
        std::getline(in, text);
        if (row >= 0 && row < model.classes)
            model.labels[static_cast<std::size_t>(row)] = text;
        break;
    }
    case 'd':
    {
        std::vector<double> values;
        for (double value; values.size() < 1000 && in >> value;)
            values.push_back(value);
        model.SetDataProvider(new Values(std::move(values)));
        break;
    }
    case 'c':
        if (model.GetAnalyser() != nullptr && !model.GetAnalyser()->GetValues().empty() &&
            model.GetAnalyser()->GetValues().back() < MaxClasses)
            model.ClassesFromData();
        break;
    case 'g':
    {
        HxGradient gradient;
        in >> gradient.startColour >> gradient.endColour;
        model.ApplyGradient(gradient);
        break;
    }
    case 'L':
    {
        if (!model.IsIntervals())
            break;
        HxGenerateLabelsModel labels;
        labels.legend = model.BuildLegend();
        labels.Open();
        int pattern = 0;
        int decimals = 0;
        in >> pattern >> decimals;
        std::string unit;
        std::getline(in, unit);
        labels.values.pattern = ((pattern % 3) + 3) % 3;
        labels.values.decimals = ((decimals % 16) + 16) % 16;
        labels.values.showUnit = unit.empty() ? 0 : 1;
        labels.values.unit = unit;
        labels.Generate();
        model.ApplyLabels(labels.legend);
        break;
    }
    case 'B':
    {
        if (!model.IsIntervals())
            break;
        HxGenerateClassBoundsModel bounds;
        bounds.SetLegend(model.BuildLegend());
        bounds.analyser = model.GetAnalyser();
        bounds.Open();
        int method = 0;
        int order = 0;
        in >> method >> order;
        const int previous = bounds.values.method;
        bounds.values.method = ((method % bounds.GetMethodCount()) + bounds.GetMethodCount()) % bounds.GetMethodCount();
        bounds.values.order = order != 0 ? 1 : 0;
        bounds.ApplyOrder();
        HxGenerateClassBoundsModel::FormatBound(bounds.values.lower);
        HxGenerateClassBoundsModel::FormatBound(bounds.values.upper);
        try
        {
            if (!bounds.ApplyWithFallback(previous))
                break;
        }
        catch (const std::exception&)
        {
            // The fifth-order fit of too few values raises its numerical error; the dialog stops.
            break;
        }
        model.ApplyBounds(bounds.GetLegend());
        break;
    }
    case 'i':
        model.Import();
        break;
    case 'a':
    {
        if (!model.Accept())
            break;
        if (model.legend.GetNClasses() != model.classes)
            Fail("the accepted legend does not have the classes shown");
        const std::string file = LandweaveFuzz::ProcessFolder() + "/accepted.txt";
        if (!model.legend.Write(file.c_str()))
            Fail("an accepted legend cannot be written");
        HxMapLegend reread;
        if (!reread.Read(file.c_str()))
            Fail("an accepted legend does not read back");
        break;
    }
    default:
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Boxes boxes;
    LandweaveLib::UI::SetMessageBoxHandler(&boxes);

    const std::vector<std::string> parts = LandweaveFuzz::Split(LandweaveFuzz::Text(data, size), "\n====\n");
    const std::string file = LandweaveFuzz::WriteInputFile("legend.txt", parts[0]);
    boxes.importFile = parts.size() > 2 ? LandweaveFuzz::WriteInputFile("import.txt", parts[2]) : std::string();

    HxMapLegend given;
    given.Read(file.c_str());
    if (given.GetNClasses() > MaxClasses)
        return 0;
    given.SetFileName(file);
    HxLegendEditorModel model(given);
    CheckWhole(model);
    if (parts.size() > 1)
    {
        std::istringstream edits(parts[1]);
        std::size_t count = 0;
        for (std::string line; count < MaxEdits && std::getline(edits, line); ++count)
        {
            Edit(model, line);
            if (model.classes > MaxClasses)
                return 0;
            CheckWhole(model);
        }
    }
    Edit(model, "a");
    return 0;
}
