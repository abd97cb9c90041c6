#pragma once

#include <boost/intrusive_ptr.hpp>

#include <functional>
#include <string>

class HxLayer;

/// The recipe for one layer of a layer window: knows where the layer's data comes from, makes a
/// fresh layer from it whenever a window is built, tells whether the user changed that layer and
/// saves the changes when asked. Owned through a base pointer (normally by the layer-window
/// factory) and deleted through the virtual destructor; not copied. Window thread only.
class HxCreateLayerBase
{
public:
    HxCreateLayerBase() = default;
    HxCreateLayerBase(const HxCreateLayerBase&) = delete;
    HxCreateLayerBase& operator=(const HxCreateLayerBase&) = delete;
    virtual ~HxCreateLayerBase();

    /// The type name of the layers this factory makes.
    virtual std::string GetLayerTypeName() const = 0;
    /// A new layer, whose only reference the caller holds, or null. `changed` is called when the
    /// layer's source changes or goes away.
    virtual boost::intrusive_ptr<HxLayer> CreateLayer(const std::function<void()>& changed) = 0;
    /// Whether `layer` holds changes that are not saved; false here.
    virtual bool IsModified(boost::intrusive_ptr<HxLayer> layer) const;
    /// Saves the changes of `layer`; answers whether that succeeded. False here.
    [[nodiscard]] virtual bool SaveChanges(boost::intrusive_ptr<HxLayer> layer);
};
