#pragma once

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxFileNameCollection.h"

#include <boost/intrusive_ptr.hpp>

#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

class HxLayer;

/// A shape file that a project shows as an extra layer in the layer windows of its groups, with
/// its display choices. Its XML form is an element with the children "GroupNames" (a "vector" of
/// "elem" texts), "Name", "File" (relative to the document's folder), "Legend", "Field",
/// "FillPolygons", "InitiallyVisible" and "IncludeInToolTip" ("1" or "0").
class HxStandardLayer
{
public:
    /// No groups, empty texts, the no-file value; not filled, visible, not in tool tips.
    HxStandardLayer();

    /// Reads the eight children in order, each the first child element of its name; stops at the
    /// first that is missing or does not read (a flag other than "1" or "0") and answers false,
    /// the fields before it read and the others as they were. True when all were read.
    bool OnRead(const xercesc::DOMElement* element);
    /// Appends the eight children in order; false when a value cannot be written.
    bool OnWrite(xercesc::DOMElement* element) const;

    std::vector<std::string> m_GroupNames;
    std::string m_Name;
    LandweaveLib::File::HxFileName m_File;
    std::string m_Legend;
    std::string m_Field;
    bool m_FillPolygons = false;
    bool m_InitiallyVisible = true;
    bool m_IncludeInToolTip = false;
};

/// A project's standard layers: read from and written to the "StandardLayers" child of its
/// `GuiSettings`, made into layers registered with the layer-window factory under their groups,
/// removed again, and rewritten when the project's files get new names. Window thread only.
class HxStandardLayerManager
{
public:
    /// A standard layer with the layer made of it (null until `Init`) and the number of layers
    /// that its last group held just before the layer joined it (-1 until `Init`).
    struct Entry
    {
        HxStandardLayer layer;
        boost::intrusive_ptr<HxLayer> created;
        std::int32_t position = -1;
    };

    HxStandardLayerManager();
    HxStandardLayerManager(const HxStandardLayerManager&);
    HxStandardLayerManager& operator=(const HxStandardLayerManager&);
    virtual ~HxStandardLayerManager();

    /// Appends a copy of `layer` as an entry without a layer.
    virtual void Add(const HxStandardLayer& layer);
    /// Appends an entry for every "elem" child of the first "StandardLayers" child of `element`,
    /// read with `HxStandardLayer::OnRead` (an entry that reads only in part stays, with what was
    /// read); the entries already there stay. No "StandardLayers" child (or a null element) adds
    /// nothing. Answers true.
    virtual bool OnRead(const xercesc::DOMElement* element);
    /// Appends "StandardLayers" with one "elem" per entry. Answers false when an entry could not
    /// be written.
    virtual bool OnWrite(xercesc::DOMElement* element) const;
    /// One item per entry: its name and its file.
    virtual LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const;
    /// Takes each entry's new file from `names` by the entry's name, with every file its layer
    /// reads. A network layer's network is written there (as links when it has any, else as points,
    /// and then with the point file's style table "<stem>_styles.dbf" copied beside it), a polygon
    /// layer's polygons; an entry without a layer has its files copied as they are. When that
    /// fails `HxLandweaveUISDKException` (source "StandardLayer", code 1000 or 1001) or the copy's
    /// exception is raised, the entries before keeping their new names. Names that are in place
    /// (`HxFileNameCollection::IsInPlace`) are taken without writing anything.
    virtual void SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& names);
    /// Makes the layer of every entry that has none yet and registers it with each of its groups;
    /// an entry whose layer exists is left as it is, so a second `Init` adds nothing. Answers
    /// false when an entry gave no layer; the others are still made.
    virtual bool Init();
    /// With `all`, removes every standard layer of every group of the layer-window factory, also
    /// other managers' ones; else removes each entry's layer, last entry first, from its groups.
    /// Then the list is emptied.
    virtual void Cleanup(bool all);

    const std::vector<Entry>& GetEntries() const { return m_Entries; }

protected:
    /// The layer of a ".shp" file (extension as stored): a point layer for point files (its
    /// styles from "<stem>_styles.dbf" beside it), a network layer for arc files, a polygon layer
    /// for polygon files; null for another extension, another shape type, an unreadable file or
    /// settings that do not apply.
    virtual boost::intrusive_ptr<HxLayer> CreateLayer(const HxStandardLayer& layer);

private:
    /// Writes or copies what the layer of `entry` reads to `file`.
    static void WriteLayerFiles(const Entry& entry, const LandweaveLib::File::HxFileName& file);

    std::vector<Entry> m_Entries;
};
