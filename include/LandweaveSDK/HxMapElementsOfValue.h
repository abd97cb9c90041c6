#pragma once

// The map elements that a value contributes to the port that publishes it, as free functions
// overloaded by value type: `CreateMapElements(value, label, id, flags)` answers new elements (the
// caller owns them) that point into the value, so the value must outlive them.
//
// Scalars, texts, file names and records contribute nothing; a raster map contributes one element; a
// list contributes its items' elements in item order, item i labelled with the list's label, a blank
// and i, and identified by the list's id with the index i. A value type that contributes maps
// overloads the four-argument form in its own namespace (argument-dependent lookup finds it there),
// or in the global namespace before this header is included.
//
// Header-only: compiled into every plug-in that publishes values.

#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <cstddef>
#include <string>
#include <vector>

// Code that publishes raster maps includes their header; the rest of a plug-in does without it.
namespace LandweaveLib::MapData
{
template <class T> class HxRasterMap;
}

/// How the elements of a value are marked: an output port publishes the computed value, an interface
/// port the user's editable copy of a parameter.
struct HxMapElementFlags
{
    bool calculated;
    bool editable;

    static HxMapElementFlags OfOutputPort() { return HxMapElementFlags{true, false}; }
    static HxMapElementFlags OfInterfacePort() { return HxMapElementFlags{false, true}; }
};

/// A value that is no map contributes no element.
template <class T>
std::vector<HxMapElement*> CreateMapElements(const T&, const std::string&, const HxMapElement::MapID&,
                                             HxMapElementFlags)
{
    return std::vector<HxMapElement*>();
}

/// One raster element over the map, shown under `label`, with the legend file named after the id's
/// name (the port's name) and ".txt", and no group of standard layers.
template <class C>
std::vector<HxMapElement*> CreateMapElements(const LandweaveLib::MapData::HxRasterMap<C>& map,
                                             const std::string& label, const HxMapElement::MapID& id,
                                             HxMapElementFlags flags)
{
    return std::vector<HxMapElement*>{
        new HxRasterMapElement(map, id, label, id.name + ".txt", flags.calculated, flags.editable, "")};
}

/// The items' elements in item order: item i gets the label `label` + " " + i and a copy of `id` with
/// the index i (name and time kept).
template <class E>
std::vector<HxMapElement*> CreateMapElements(const std::vector<E>& value, const std::string& label,
                                             const HxMapElement::MapID& id, HxMapElementFlags flags)
{
    std::vector<HxMapElement*> elements;
    try
    {
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            HxMapElement::MapID itemId(id);
            itemId.index = static_cast<int>(i);
            const std::vector<HxMapElement*> itemElements =
                CreateMapElements(value[i], label + " " + std::to_string(i), itemId, flags);
            try
            {
                elements.insert(elements.end(), itemElements.begin(), itemElements.end());
            }
            catch (...)
            {
                for (HxMapElement* element : itemElements)
                    delete element;
                throw;
            }
        }
    }
    catch (...)
    {
        for (HxMapElement* element : elements)
            delete element;
        throw;
    }
    return elements;
}

/// The elements of a value published by an output port: calculated and not editable.
template <class T>
std::vector<HxMapElement*> CreateMapElements(const T& value, const std::string& label,
                                             const HxMapElement::MapID& id)
{
    return CreateMapElements(value, label, id, HxMapElementFlags::OfOutputPort());
}
