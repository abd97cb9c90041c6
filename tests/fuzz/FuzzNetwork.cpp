// The network readers on input files, each followed by a write and a read back. The first byte
// chooses the reader:
//   0: a shape file; the rest holds the ".shp", ".shx", ".dbf" and ".cpg" files, cut by "|\n|"
//      (missing parts are missing files);
//   1: an Arc/Info generate file (the rest), read with the access type of the second byte;
//   2: the node and link fields of a table (".dbf" and ".cpg", cut as for 0).
// What a read accepts must write files that read back without a message and give the same network;
// a write may refuse only with a message (a value the format cannot hold). Writing what was read back
// gives the same values again.
#include "FuzzSupport.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxNetworkIO.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;
using Element = HxNetwork2::HxNetworkElement;

namespace
{
/// Counts the boxes instead of printing them, so that a long run keeps its log readable.
class CountingBoxes : public LandweaveLib::UI::HxMessageBoxHandler
{
public:
    int ShowMessageBox(const std::string& text, const std::string&, unsigned style) override
    {
        ++count;
        last = text;
        return LandweaveLib::UI::HxHeadlessMessageBoxHandler::DefaultAnswer(style);
    }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    bool PromptForFile(const LandweaveLib::UI::HxFilePrompt&, std::string&, int&) override { return false; }
    bool PromptForColour(uint32_t&) override { return false; }
    bool IsInteractive() const override { return false; }
    int count = 0;
    std::string last;
};

CountingBoxes& Boxes()
{
    static CountingBoxes boxes;
    return boxes;
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz_network: %s (last message: %s)\n", what.c_str(), Boxes().last.c_str());
    std::abort();
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

/// Places of nodes, ends and way points of links, bit for bit.
void CompareGeometry(const HxNetwork2& a, const HxNetwork2& b)
{
    if (a.GetNodeCount() != b.GetNodeCount() || a.GetLinkCount() != b.GetLinkCount())
        Fail("the network read back has other node or link counts");
    for (unsigned n = 0; n < a.GetNodeCount(); ++n)
        if (!SameBits(a.GetNode(n)->GetX(), b.GetNode(n)->GetX()) ||
            !SameBits(a.GetNode(n)->GetY(), b.GetNode(n)->GetY()))
            Fail("a node read back lies elsewhere");
    for (unsigned l = 0; l < a.GetLinkCount(); ++l)
    {
        const Link* x = a.GetLink(l);
        const Link* y = b.GetLink(l);
        if (x->GetNode1()->GetIndex() != y->GetNode1()->GetIndex() ||
            x->GetNode2()->GetIndex() != y->GetNode2()->GetIndex() ||
            x->GetWayPoints().size() != y->GetWayPoints().size())
            Fail("a link read back has other ends or way points");
        for (std::size_t w = 0; w < x->GetWayPoints().size(); ++w)
            if (!SameBits(x->GetWayPoints()[w].x, y->GetWayPoints()[w].x) ||
                !SameBits(x->GetWayPoints()[w].y, y->GetWayPoints()[w].y))
                Fail("a way point read back lies elsewhere");
    }
}

void CompareValues(const Element* a, const Element* b, unsigned fields)
{
    for (unsigned f = 0; f < fields; ++f)
    {
        const HxProperty& x = a->GetProperty(f);
        const HxProperty& y = b->GetProperty(f);
        if (x.IsNumeric() != y.IsNumeric() ||
            (x.IsNumeric() ? !SameNumber(x.GetDoubleValue(), y.GetDoubleValue())
                           : x.GetStringValue() != y.GetStringValue()))
            Fail("field " + std::to_string(f) + " reads back as '" + y.GetStringValue() + "' instead of '" +
                 x.GetStringValue() + "'");
    }
}

void CompareSchemasAndValues(const HxNetwork2& a, const HxNetwork2& b)
{
    if (a.GetNodePropertyCount() != b.GetNodePropertyCount() ||
        a.GetLinkPropertyCount() != b.GetLinkPropertyCount())
        Fail("the schemas read back have other field counts");
    for (unsigned f = 0; f < a.GetNodePropertyCount(); ++f)
        if (a.GetNodePropertyFieldName(f) != b.GetNodePropertyFieldName(f))
            Fail("a node field reads back as '" + b.GetNodePropertyFieldName(f) + "'");
    for (unsigned f = 0; f < a.GetLinkPropertyCount(); ++f)
        if (a.GetLinkPropertyFieldName(f) != b.GetLinkPropertyFieldName(f))
            Fail("a link field reads back as '" + b.GetLinkPropertyFieldName(f) + "'");
    for (unsigned n = 0; n < a.GetNodeCount(); ++n)
        CompareValues(a.GetNode(n), b.GetNode(n), a.GetNodePropertyCount());
    for (unsigned l = 0; l < a.GetLinkCount(); ++l)
        CompareValues(a.GetLink(l), b.GetLink(l), a.GetLinkPropertyCount());
}

/// Writes the network as a shape file (points without links, else arcs). False when the writer
/// refused with a message; a refusal without one fails the run.
bool WriteShapes(const HxNetwork2& network, const std::string& path)
{
    Boxes().count = 0;
    const bool written = network.GetLinkCount() == 0 ? WriteNodesShapeFile(network, path.c_str())
                                                     : WriteLinksShapeFile(network, path.c_str());
    if (!written && Boxes().count == 0)
        Fail("a network that was read cannot be written");
    return written;
}

void ReadBack(HxNetwork2& network, const std::string& base)
{
    Boxes().count = 0;
    if (!ReadShapeFile(network, (base + ".shp").c_str(), (base + ".dbf").c_str(), false) ||
        Boxes().count != 0)
        Fail("a written shape file does not read back cleanly");
}

void WriteParts(const std::string& name, const std::vector<std::string>& parts, std::size_t first,
                const std::vector<const char*>& extensions)
{
    for (std::size_t i = 0; i < extensions.size(); ++i)
    {
        const std::string path = LandweaveFuzz::ProcessFolder() + "/" + name + extensions[i];
        if (first + i < parts.size())
            LandweaveFuzz::WriteInputFile(name + extensions[i], parts[first + i]);
        else
            std::remove(path.c_str());
    }
}

void ShapeFile(const std::vector<std::string>& parts)
{
    WriteParts("input", parts, 0, {".shp", ".shx", ".dbf", ".cpg"});
    const std::string folder = LandweaveFuzz::ProcessFolder();
    const std::string table = folder + "/input.dbf";
    HxNetwork2 read;
    if (!ReadShapeFile(read, (folder + "/input.shp").c_str(), parts.size() > 2 ? table.c_str() : nullptr,
                       false))
        return;
    if (!WriteShapes(read, folder + "/first.shp"))
        return;
    HxNetwork2 first;
    ReadBack(first, folder + "/first");
    CompareGeometry(read, first);
    if (!WriteShapes(first, folder + "/second.shp"))
        Fail("a network read back cannot be written");
    HxNetwork2 second;
    ReadBack(second, folder + "/second");
    CompareGeometry(first, second);
    CompareSchemasAndValues(first, second);
}

void ArcInfoFile(const std::string& text, int accType)
{
    const std::string folder = LandweaveFuzz::ProcessFolder();
    const std::string input = LandweaveFuzz::WriteInputFile("input.gen", text);
    HxNetwork2 read;
    if (!ReadArcInfoAsciiVectorFile(read, input.c_str(), accType, false))
        return;
    const std::string first = folder + "/first.gen";
    const std::string second = folder + "/second.gen";
    if (!WriteArcInfoAsciiVectorFile(read, first.c_str(), accType))
        Fail("a network that was read cannot be written as an Arc/Info file");
    HxNetwork2 back;
    Boxes().count = 0;
    if (!ReadArcInfoAsciiVectorFile(back, first.c_str(), accType, false) || Boxes().count != 0)
        Fail("a written Arc/Info file does not read back cleanly");
    if (back.GetLinkCount() != read.GetLinkCount())
        Fail("an Arc/Info file read back has another link count");
    if (!WriteArcInfoAsciiVectorFile(back, second.c_str(), accType) || ReadBytes(first) != ReadBytes(second))
        Fail("writing an Arc/Info file read back gives other bytes");

    // Access types and ids keep every digit through a shape file (a file without links would be one
    // of points, without the link fields).
    if (read.GetLinkCount() == 0 || !WriteShapes(read, folder + "/links.shp"))
        return;
    HxNetwork2 shapes;
    ReadBack(shapes, folder + "/links");
    CompareGeometry(read, shapes);
    CompareSchemasAndValues(read, shapes);
}

void TableFields(const std::vector<std::string>& parts)
{
    WriteParts("fields", parts, 0, {".dbf", ".cpg"});
    const std::string folder = LandweaveFuzz::ProcessFolder();
    const std::string table = folder + "/fields.dbf";
    HxNetwork2 read;
    if (!ReadNodePropertyFields(read, table.c_str()) || !ReadLinkPropertyFields(read, table.c_str()))
        return;
    const std::string written = folder + "/written.dbf";
    Boxes().count = 0;
    if (!WriteNodesDbfFile(read, written.c_str()))
    {
        if (Boxes().count == 0)
            Fail("fields that were read cannot be written");
        return;
    }
    HxNetwork2 back;
    Boxes().count = 0;
    if (!ReadNodePropertyFields(back, written.c_str()) || Boxes().count != 0)
        Fail("a written table does not read back cleanly");
    if (back.GetNodePropertyCount() != read.GetNodePropertyCount())
        Fail("a written table has another field count");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LandweaveLib::UI::SetMessageBoxHandler(&Boxes());
    if (size < 2)
        return 0;
    const std::string rest = LandweaveFuzz::Text(data + 1, size - 1);
    switch (data[0] % 3)
    {
    case 0:
        ShapeFile(LandweaveFuzz::Split(rest, "|\n|"));
        break;
    case 1:
        ArcInfoFile(rest.substr(1), static_cast<signed char>(rest[0]));
        break;
    default:
        TableFields(LandweaveFuzz::Split(rest, "|\n|"));
        break;
    }
    return 0;
}
