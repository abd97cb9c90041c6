/*
 * Tests the parser base class through a tiny grammar of sums, whose elements count themselves
 * while they live. The grammar registers what it builds and releases it when a Sum or the caller
 * takes over, so that after an exception the parser can destroy exactly those elements that
 * nothing else owns. The tests check values, the error for leftover text, and that no element
 * stays registered or alive after success or failure.
 */
#include "LandweaveLib/HxParserBase.h"

#include "LandweaveLib/HxException.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

namespace HxParserBaseTests
{

using LandweaveLib::HxParserBase;
using LandweaveLib::Expression::HxExpressionElement;

namespace
{
// Must be 0 once a result is destroyed or a parse has failed: above 0 an element leaked, below 0
// one was destroyed twice.
int g_LiveElements = 0;

class Node : public HxExpressionElement
{
public:
    Node() { ++g_LiveElements; }
    ~Node() override { --g_LiveElements; }
    virtual long Value() const = 0;
};

class Number : public Node
{
public:
    explicit Number(long value) : m_Value(value) {}
    long Value() const override { return m_Value; }

private:
    long m_Value;
};

class Sum : public Node
{
public:
    // Takes ownership of both operands, so they must no longer be registered with the parser,
    // which would destroy them a second time.
    Sum(Node* left, Node* right) : m_Left(left), m_Right(right) {}
    long Value() const override { return m_Left->Value() + m_Right->Value(); }

private:
    std::unique_ptr<Node> m_Left;
    std::unique_ptr<Node> m_Right;
};

// sum := term ('+' term)* ; term := digits | '(' sum ')'
class SumParser : public HxParserBase
{
public:
    std::size_t Registered() const { return m_Elements.size(); }
    bool Release(HxExpressionElement* element) { return ReleaseElement(element); }
    // If false, the root is returned while still registered, so an error after ParseExpression
    // meets it in both places.
    bool releaseRoot = true;

protected:
    HxExpressionElement* ParseExpression() override
    {
        Node* root = ParseSum();
        if (releaseRoot)
            ReleaseElement(root);
        return root;
    }

private:
    Node* ParseSum()
    {
        Node* left = ParseTerm();
        while (*m_pCur == '+')
        {
            Next();
            // left stays registered meanwhile, so if this term throws, the parser can still
            // destroy it.
            Node* right = ParseTerm();
            ReleaseElement(left);
            ReleaseElement(right);
            left = new Sum(left, right);
            TrackElement(left);
        }
        return left;
    }

    Node* ParseTerm()
    {
        if (*m_pCur == '(')
        {
            Next();
            Node* inner = ParseSum();
            if (*m_pCur != ')')
                throw HxLandweaveLibException("SumParser", 1, 7, "Missing ')'");
            Next();
            return inner;
        }
        if (!std::isdigit(static_cast<unsigned char>(*m_pCur)))
            throw HxLandweaveLibException("SumParser", 2, 8, "Number expected");
        long value = 0;
        // Steps over digits alone and skips spaces after the last one, so "12 34" yields 12 and
        // leaves 34 as unexpected text.
        while (std::isdigit(static_cast<unsigned char>(*m_pCur)))
        {
            value = value * 10 + (*m_pCur - '0');
            ++m_pCur;
        }
        SkipSpace();
        Node* number = new Number(value);
        TrackElement(number);
        return number;
    }
};

long ParseValue(SumParser& parser, const std::string& text)
{
    std::unique_ptr<HxExpressionElement> root(parser.Parse(text));
    // root destroys the tree on return, so callers can expect no live elements afterwards. The
    // cast holds because SumParser builds only Node types.
    return static_cast<Node*>(root.get())->Value();
}
} // namespace

TEST(HxParserBase, ParsesUpToTheEndOrALineFeed)
{
    SumParser parser;
    const struct
    {
        const char* text;
        long value;
    } cases[] = {
        {"7", 7},    {"  1 + 2 ", 3}, {"(1 + 2) + (30 + 4)\t", 37}, {"1 + 2\n+ this line is not examined", 3},
        {"5 \n", 5},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.value, ParseValue(parser, c.text)) << c.text;
        EXPECT_EQ(0u, parser.Registered());
        EXPECT_EQ(0, g_LiveElements);
    }
}

TEST(HxParserBase, LeftoverTextIsAnErrorNamingIt)
{
    SumParser parser;
    const struct
    {
        const char* text;
        // What the message must quote: everything from the first unexpected symbol to the end of
        // the text, a line feed and what follows it included.
        const char* rest;
    } cases[] = {
        {"1 + 2 x", "x"},
        {"(1 + 2) 3 + 4", "3 + 4"},
        {"1)", ")"},
        {"12 34\nnext", "34\nnext"},
    };
    for (const auto& c : cases)
    {
        try
        {
            parser.Parse(c.text);
            ADD_FAILURE() << "no exception for " << c.text;
        }
        catch (const HxLandweaveLibException& e)
        {
            EXPECT_EQ("LandweaveLib", e.m_SourceLibrary);
            EXPECT_EQ("ParserBase.cpp", e.m_SourceFile);
            EXPECT_EQ(1002, e.m_Code);
            EXPECT_EQ(std::string("Unexpected symbol or expression '") + c.rest + "'", e.what());
        }
        EXPECT_EQ(0u, parser.Registered());
        // The grammar had already released the root when the leftover text was found, so Parse
        // itself has to destroy it.
        EXPECT_EQ(0, g_LiveElements) << c.text;
    }
    EXPECT_EQ(6, ParseValue(parser, "1 + 5"));
}

TEST(HxParserBase, AFailedParseDestroysEveryRegisteredElementAndTheParserWorksAgain)
{
    SumParser parser;
    // The grammar fails after building a sum and a number that nothing owns yet.
    for (const char* text : {"(1 + 2 + 3", "1 + (2 + ", "", "1 + +"})
    {
        EXPECT_THROW(parser.Parse(text), HxLandweaveLibException) << text;
        EXPECT_EQ(0u, parser.Registered());
        EXPECT_EQ(0, g_LiveElements) << text;
    }
    EXPECT_EQ(10, ParseValue(parser, "(1 + 2) + (3 + 4)"));

    // A grammar that leaves its root registered: the root is destroyed once with the leftover error.
    parser.releaseRoot = false;
    EXPECT_THROW(parser.Parse("1 + 2 ?"), HxLandweaveLibException);
    EXPECT_EQ(0u, parser.Registered());
    EXPECT_EQ(0, g_LiveElements);
}

TEST(HxParserBase, ReleasingAnUnknownElementChangesNothing)
{
    SumParser parser;
    // This element lives on the stack and was never registered, so Release must answer false and
    // leave it alone.
    Number stranger(1);
    EXPECT_FALSE(parser.Release(&stranger));
    EXPECT_EQ(0u, parser.Registered());

    // A copy of a parser works on its own text.
    SumParser copy(parser);
    EXPECT_EQ(4, ParseValue(copy, "2 + 2"));
}

} // namespace HxParserBaseTests
