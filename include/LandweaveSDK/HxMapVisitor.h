#pragma once

class HxNetworkMapElement;
class HxRasterMapElement;

/// Code that walks the maps of a model: each map element calls the operation for its own kind.
class HxMapVisitor
{
public:
    HxMapVisitor() = default;
    HxMapVisitor(const HxMapVisitor&) = default;
    HxMapVisitor& operator=(const HxMapVisitor&) = default;
    virtual ~HxMapVisitor();

    virtual void Visit(HxNetworkMapElement& element) = 0;
    virtual void Visit(HxRasterMapElement& element) = 0;
};
