#pragma once

#include "LandweaveLib/HxExpressionElement.h"

#include <list>
#include <string>

namespace LandweaveLib
{

/// The base of hand-written recursive-descent parsers that turn one line of text into a tree of
/// expression elements. It owns the text and the reading position, offers the character-level steps,
/// and keeps a register of the elements that nothing else owns yet, so that all of them are destroyed
/// when parsing fails.
///
/// Contract for subclasses: every element created while parsing is registered with `TrackElement`;
/// when it is attached to a parent, or returned as the root, it is released with `ReleaseElement`, so
/// that the register always holds exactly the elements that nothing else owns.
///
/// One object parses one text at a time.
class HxParserBase
{
public:
    HxParserBase();
    /// Copies the text, the reading position (at the same place in the copy's own text) and the
    /// register (the addresses, not the elements).
    HxParserBase(const HxParserBase& other);
    HxParserBase& operator=(const HxParserBase& other);
    /// Frees the register without destroying the registered elements.
    virtual ~HxParserBase();

    /// Parses `text` up to its end or its first line feed and returns the root, which the caller owns.
    /// Text left over raises `HxLandweaveLibException` code 1002; after any failure every registered
    /// element is destroyed and the parser is ready for the next text.
    Expression::HxExpressionElement* Parse(const std::string& text);

protected:
    /// Parses from `m_pCur` and returns the root element.
    virtual Expression::HxExpressionElement* ParseExpression() = 0;

    /// Advances one character, then skips white space.
    void Next();
    /// Skips characters for which `isspace` is true, up to a line feed, which ends the line.
    void SkipSpace();
    void TrackElement(Expression::HxExpressionElement* element);
    /// Removes the first registered entry with this address; false when there is none.
    bool ReleaseElement(Expression::HxExpressionElement* element);
    /// Destroys every registered element (null entries are skipped) and empties the register.
    void ClearElements();

    /// The reading position inside `m_Text`; null outside a parse.
    const char* m_pCur;
    std::string m_Text;
    std::list<Expression::HxExpressionElement*> m_Elements;
};

} // namespace LandweaveLib
