#include "LandweaveLib/HxParserBase.h"

#include "LandweaveLib/HxException.h"

#include <algorithm>
#include <cctype>

namespace LandweaveLib
{

namespace Expression
{
HxExpressionElement::~HxExpressionElement() = default;
} // namespace Expression

namespace
{
const char* const SourceFile = "ParserBase.cpp";
const int UnexpectedSymbolCode = 1002;
} // namespace

HxParserBase::HxParserBase() : m_pCur(nullptr) {}

HxParserBase::HxParserBase(const HxParserBase& other)
    : m_pCur(nullptr), m_Text(other.m_Text), m_Elements(other.m_Elements)
{
    if (other.m_pCur != nullptr)
        m_pCur = m_Text.c_str() + (other.m_pCur - other.m_Text.c_str());
}

HxParserBase& HxParserBase::operator=(const HxParserBase& other)
{
    if (this != &other)
    {
        m_Text = other.m_Text;
        m_Elements = other.m_Elements;
        // A position inside the other object's text would dangle once that object changes; the copy
        // reads at the same offset of its own text.
        m_pCur = other.m_pCur == nullptr ? nullptr : m_Text.c_str() + (other.m_pCur - other.m_Text.c_str());
    }
    return *this;
}

HxParserBase::~HxParserBase() = default;

Expression::HxExpressionElement* HxParserBase::Parse(const std::string& text)
{
    m_Text = text;
    m_pCur = m_Text.c_str();
    SkipSpace();
    Expression::HxExpressionElement* root = nullptr;
    try
    {
        root = ParseExpression();
        if (*m_pCur != '\0' && *m_pCur != '\n')
        {
            // The root may still be registered when a grammar did not release it; it must not be
            // destroyed a second time by `ClearElements`.
            ReleaseElement(root);
            delete root;
            throw HxLandweaveLibException(SourceFile, __LINE__, UnexpectedSymbolCode,
                                          "Unexpected symbol or expression '" + std::string(m_pCur) + "'");
        }
    }
    catch (...)
    {
        ClearElements();
        m_pCur = nullptr;
        m_Text.clear();
        throw;
    }
    m_pCur = nullptr;
    m_Text.clear();
    return root;
}

void HxParserBase::Next()
{
    if (*m_pCur != '\0')
        ++m_pCur;
    SkipSpace();
}

void HxParserBase::SkipSpace()
{
    // A line feed ends the text to parse; skipping it would read the next line as leftover input.
    while (*m_pCur != '\0' && *m_pCur != '\n' && std::isspace(static_cast<unsigned char>(*m_pCur)))
        ++m_pCur;
}

void HxParserBase::TrackElement(Expression::HxExpressionElement* element)
{
    m_Elements.push_back(element);
}

bool HxParserBase::ReleaseElement(Expression::HxExpressionElement* element)
{
    const auto found = std::find(m_Elements.begin(), m_Elements.end(), element);
    if (found == m_Elements.end())
        return false;
    m_Elements.erase(found);
    return true;
}

void HxParserBase::ClearElements()
{
    for (Expression::HxExpressionElement* element : m_Elements)
        delete element;
    m_Elements.clear();
}

} // namespace LandweaveLib
