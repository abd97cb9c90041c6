// Three readers of short texts, chosen by the first byte (modulo 3):
// 0: the parser base under a small grammar of sums, products, signs, calls and parentheses; after
//    every text, parsed or refused, no element may be left alive but the returned root.
// 1: the table function's field readers on tab- and line-separated fields, the numbers read then
//    made into a table that is evaluated, simplified and drawn.
// 2: workbook cell names: a name that reads must lie within the sheet and name the same cell when
//    formed again; the first bytes as a row and a column must form a name that reads back.
#include "FuzzSupport.h"

#include "LandweaveLib/HxExcelCOMLink.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxParserBase.h"
#include "LandweaveLib/HxPolylineTarget.h"
#include "LandweaveLib/HxSpline.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using LandweaveLib::HxParserBase;
using LandweaveLib::Expression::HxExpressionElement;

// Reaches the private field readers of a table function (a friend by this name).
class HxSplineTestAccess
{
public:
    // The cursor goes through by reference, so ReadTable sees how far a reader moved it.
    static bool ReadInt(char*& cursor, int& value) { return HxSpline::ReadInt(cursor, value); }
    static bool ReadFloat(char*& cursor, float& value) { return HxSpline::ReadFloat(cursor, value); }
    static bool ReadString(char*& cursor, std::string& value) { return HxSpline::ReadString(cursor, value); }
    static bool ReadDummy(char*& cursor) { return HxSpline::ReadDummy(cursor); }
};

namespace
{
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz_parser: %s\n", what.c_str());
    std::abort();
}

// Elements now alive, counted by the constructor and destructor of Node. It must be back at 0
// after each line of ParseTexts.
int g_Live = 0;

class Node : public HxExpressionElement
{
public:
    Node() { ++g_Live; }
    // The base destructor is virtual, so deleting a root held as HxExpressionElement still lowers
    // the count.
    ~Node() override { --g_Live; }
};

class Leaf : public Node
{
};

class Branch : public Node
{
public:
    // Owns the operands or arguments, so deleting the root deletes the whole tree. An element must
    // be released from the parser before it goes in here, or it would have two owners.
    std::vector<std::unique_ptr<Node>> children;
};

// expression := term (('+' | '-') term)* ; term := factor (('*' | '/') factor)* ;
// factor := ('-' | '+') factor | number | name ['(' [expression (',' expression)*] ')'] | '(' expression ')'
class Grammar : public HxParserBase
{
protected:
    // Sum returns a root that the parser still tracks; releasing it hands the ownership to the
    // caller of Parse.
    HxExpressionElement* ParseExpression() override
    {
        Node* root = Sum(0);
        ReleaseElement(root);
        return root;
    }

private:
    // Bounds the recursion, so that a long run of signs or parentheses is refused instead of
    // exhausting the stack. A digit within 200 pairs of parentheses is parsed at depth 200 and
    // passes; one more pair is refused.
    static constexpr int MaxDepth = 200;

    // Leaves from any depth without cleaning up: the elements made so far are tracked, and
    // ParseTexts checks that none of them survives.
    [[noreturn]] void Refuse(const char* what) { throw HxLandweaveLibException("Grammar", 1, 1002, what); }

    // Makes both operands children of a new branch. The branch is allocated and tracked while the
    // operands are still tracked, so a failed allocation orphans neither. Each operand is released
    // just before the branch takes it.
    Node* Join(Node* left, Node* right)
    {
        auto* branch = new Branch();
        TrackElement(branch);
        ReleaseElement(left);
        branch->children.emplace_back(left);
        ReleaseElement(right);
        branch->children.emplace_back(right);
        return branch;
    }

    // Groups from the left: "1-2+3" becomes Join(Join(1, 2), 3), five elements in all. Chained
    // terms loop instead of recursing, so they leave the depth unchanged.
    Node* Sum(int depth)
    {
        Node* left = Product(depth);
        while (*m_pCur == '+' || *m_pCur == '-')
        {
            Next();
            left = Join(left, Product(depth));
        }
        return left;
    }

    // Sum asks for whole products, so "1+2*3" joins 2 and 3 before the sum is joined.
    Node* Product(int depth)
    {
        Node* left = Factor(depth);
        while (*m_pCur == '*' || *m_pCur == '/')
        {
            Next();
            left = Join(left, Factor(depth));
        }
        return left;
    }

    // Returns an element that is still tracked on every path; whoever puts it into a branch must
    // release it first. Only this method checks the depth, and each nested call goes through it.
    Node* Factor(int depth)
    {
        if (depth > MaxDepth)
            Refuse("too deep");
        if (*m_pCur == '-' || *m_pCur == '+')
        {
            Next();
            auto* sign = new Branch();
            // Tracked before the operand is parsed, since that may throw. "--5" gives two branches
            // and a leaf.
            TrackElement(sign);
            Node* operand = Factor(depth + 1);
            ReleaseElement(operand);
            sign->children.emplace_back(operand);
            return sign;
        }
        if (*m_pCur == '(')
        {
            Next();
            Node* inner = Sum(depth + 1);
            if (*m_pCur != ')')
                Refuse("missing ')'");
            Next();
            // Parentheses make no element of their own: "((7))" yields a single leaf.
            return inner;
        }
        if (std::isdigit(static_cast<unsigned char>(*m_pCur)) || *m_pCur == '.')
        {
            // Takes any run of digits and dots, even "1.2.3", as one number. The value is dropped,
            // as only the ownership of elements is tested.
            while (std::isdigit(static_cast<unsigned char>(*m_pCur)) || *m_pCur == '.')
                ++m_pCur;
            SkipSpace();
            auto* leaf = new Leaf();
            TrackElement(leaf);
            return leaf;
        }
        if (std::isalpha(static_cast<unsigned char>(*m_pCur)))
        {
            // The cast matters: the character functions are undefined for a negative char, which
            // bytes above 127 can be.
            while (std::isalnum(static_cast<unsigned char>(*m_pCur)) || *m_pCur == '_')
                ++m_pCur;
            SkipSpace();
            if (*m_pCur != '(')
            {
                auto* leaf = new Leaf();
                TrackElement(leaf);
                return leaf;
            }
            Next();
            auto* call = new Branch();
            TrackElement(call);
            // "f()" skips the loop and gives a branch without children. In "f(" Factor refuses the
            // end of the text, so an unclosed call cannot loop forever.
            while (*m_pCur != ')')
            {
                Node* argument = Sum(depth + 1);
                ReleaseElement(argument);
                call->children.emplace_back(argument);
                if (*m_pCur == ',')
                    Next();
                else if (*m_pCur != ')')
                    Refuse("missing ')' after the arguments");
            }
            Next();
            return call;
        }
        Refuse("unexpected symbol");
    }
};

void ParseTexts(const std::string& text)
{
    Grammar grammar;
    // Each line is parsed on its own, and by a copy of the parser between them, which must read
    // its own text.
    for (const std::string& line : LandweaveFuzz::Split(text, "\n"))
    {
        try
        {
            std::unique_ptr<HxExpressionElement> root(grammar.Parse(line));
            // Checked while the root is still held; it is deleted at the end of the try block, so
            // the count below must be 0 after a success as after a refusal.
            if (g_Live == 0)
                Fail("a parsed text has no root");
        }
        catch (const HxLandweaveLibException&)
        {
        }
        if (g_Live != 0)
            Fail("elements left alive after a parse: " + std::to_string(g_Live));
        // The copy dies at the end of this pass, so the next line is parsed by a parser that must
        // not depend on the copy's text.
        Grammar copy(grammar);
        grammar = copy;
    }
}

class Pen : public LandweaveLib::HxPolylineTarget
{
public:
    void MoveTo(const HxPixelPoint&) override {}
    void LineTo(const HxPixelPoint& point) override
    {
        // The drawing area is 64 high, so rows 0 to 63 are allowed. Only line ends are checked,
        // and only their y.
        if (point.y < 0 || point.y >= 64)
            Fail("a line reaches outside the drawing");
    }
};

// Taken by value because the field readers need a cursor into writable characters.
void ReadTable(std::string text)
{
    char* cursor = &text[0];
    const char* const end = text.data() + text.size();
    std::vector<float> numbers;
    std::string name;
    unsigned selector = 0;
    // Stops at the end, at an embedded null or at 64 numbers. The reader changes with every field,
    // read or refused: "1.5", "2", "abc" go to the float, integer and string readers in turn.
    while (cursor < end && *cursor != '\0' && numbers.size() < 64)
    {
        char* before = cursor;
        int integer = 0;
        float number = 0;
        bool read = false;
        switch (selector++ % 4)
        {
        case 0:
            read = HxSplineTestAccess::ReadFloat(cursor, number);
            if (read)
                numbers.push_back(number);
            break;
        case 1:
            read = HxSplineTestAccess::ReadInt(cursor, integer);
            if (read)
                numbers.push_back(static_cast<float>(integer));
            break;
        case 2:
            read = HxSplineTestAccess::ReadString(cursor, name);
            break;
        default:
            read = HxSplineTestAccess::ReadDummy(cursor);
            break;
        }
        if (cursor < before || cursor > end)
            Fail("a field reader moved the cursor outside the text");
        if (!read)
        {
            if (cursor != before)
                Fail("a field that does not read moved the cursor");
            // Skip the field the reader refused.
            cursor += std::strcspn(cursor, "\t\n");
            if (*cursor != '\0')
                ++cursor;
        }
    }

    HxSpline spline;
    spline.SetName(name.c_str());
    // Numbers are taken in pairs as x and y, and an odd last one is left out: five numbers make
    // two points.
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
        spline.Add(numbers[i], numbers[i + 1]);
    spline.ComputeMinMaxY();
    const unsigned methods[] = {HxSpline::LinearInterpolation, HxSpline::CubicSpline,
                                HxSpline::TableNotLinear};
    // The try block lies inside the loop, so a refusal by one method does not keep the next from
    // running.
    for (unsigned method : methods)
    {
        spline.SetMethod(static_cast<HxSpline::HxSplineMethod>(method));
        try
        {
            // Every number read serves as an x here, the y values too, so the evaluation also
            // meets places other than the points.
            for (float x : numbers)
            {
                double out = 0;
                spline.Evaluate(static_cast<double>(x), &out);
                spline.Evaluate(x);
            }
            Pen pen;
            LandweaveLib::SplineUtil::DrawSpline(pen, HxPixelRect{0, 0, 64, 64}, spline);
        }
        catch (const HxTextException&)
        {
            // Two neighbouring points of one x, which the cubic spline refuses.
        }
    }
    // Simplified as a copy, so that the untouched table still gives the size to compare with.
    HxSpline copy(spline);
    copy.Simplify(0.01);
    if (copy.GetSize() > spline.GetSize())
        Fail("simplifying added points");
}

void ReadCellNames(const std::string& text)
{
    // Two numbers of three bytes each; number(3) reads up to index 5.
    if (text.size() >= 6)
    {
        // A row and a column from the first bytes, folded into the sheet.
        const auto number = [&text](std::size_t at)
        {
            // Lowest byte first: the bytes 1, 2, 0 give 1 + 2 * 256 = 513. Three bytes stay below
            // 2^24, so the int is never negative and the remainder plus 1 lies between 1 and the
            // sheet's limit.
            return static_cast<int>(static_cast<unsigned char>(text[at]) |
                                    static_cast<unsigned char>(text[at + 1]) << 8 |
                                    static_cast<unsigned char>(text[at + 2]) << 16);
        };
        const int row = number(0) % HxWorkbook::MaxRows + 1;
        const int column = number(3) % HxWorkbook::MaxColumns + 1;
        const std::string name = HxExcelCOMLinkBase::ConvertToA1Index(row, column);
        const std::pair<int, int> back = HxExcelCOMLinkBase::ConvertToR1C1Index(name);
        if (back != std::make_pair(row, column))
            Fail("the cell name " + name + " of (" + std::to_string(row) + ", " + std::to_string(column) +
                 ") reads back as (" + std::to_string(back.first) + ", " + std::to_string(back.second) + ")");
    }
    for (const std::string& name : LandweaveFuzz::Split(text, "\n"))
    {
        const std::pair<int, int> cell = HxExcelCOMLinkBase::ConvertToR1C1Index(name);
        // The pair (0, 0) stands for a name that does not read; rows and columns of a cell start
        // at 1.
        if (cell == std::make_pair(0, 0))
            continue;
        if (cell.first < 1 || cell.first > HxWorkbook::MaxRows || cell.second < 1 ||
            cell.second > HxWorkbook::MaxColumns)
            Fail("the cell name '" + name + "' reads as (" + std::to_string(cell.first) + ", " +
                 std::to_string(cell.second) + "), outside the sheet");
        // Cells are compared, not names, so a name may be spelled otherwise than the one formed
        // from its cell.
        const std::string formed = HxExcelCOMLinkBase::ConvertToA1Index(cell.first, cell.second);
        if (HxExcelCOMLinkBase::ConvertToR1C1Index(formed) != cell)
            Fail("the cell name '" + name + "' formed again as '" + formed + "' names another cell");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text = LandweaveFuzz::Text(data + 1, size - 1);
    // The remainder gives every first byte a reader: 7 chooses the table. A single byte is enough,
    // and the reader then gets an empty text.
    switch (data[0] % 3)
    {
    case 0:
        ParseTexts(text);
        break;
    case 1:
        ReadTable(text);
        break;
    default:
        ReadCellNames(text);
        break;
    }
    return 0;
}
