#pragma once

#include "LandweaveLib/HxFileNameCollection.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

/// Keeps a project's standard layers across reading and writing its `GuiSettings`: the first
/// "StandardLayers" child read is kept as it was and written back unchanged. It names no external
/// files and has nothing to set up or tear down. Window thread only.
class HxStandardLayerManager
{
public:
    HxStandardLayerManager();
    HxStandardLayerManager(const HxStandardLayerManager&) = delete;
    HxStandardLayerManager& operator=(const HxStandardLayerManager&) = delete;
    virtual ~HxStandardLayerManager();

    /// Keeps a copy of the first "StandardLayers" child of `element` in place of what was kept; none
    /// (or a null element) keeps nothing. Answers true.
    virtual bool OnRead(const xercesc::DOMElement* element);
    /// Appends a copy of the kept "StandardLayers" element to `element`; nothing when none is kept.
    /// Answers true.
    virtual bool OnWrite(xercesc::DOMElement* element) const;
    /// Empty.
    virtual LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const;
    /// Changes nothing.
    virtual void SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& names);
    virtual void Init();
    virtual void Cleanup(bool removeLayers);

private:
    xercesc::DOMDocument* m_Kept = nullptr;
};
