#pragma once

namespace LandweaveLib
{
namespace Expression
{

/// The base of the nodes of an expression tree. Concrete parsers derive their element kinds from it;
/// the parser base only destroys elements through this virtual destructor.
class HxExpressionElement
{
public:
    virtual ~HxExpressionElement();
};

} // namespace Expression
} // namespace LandweaveLib
