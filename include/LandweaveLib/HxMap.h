#pragma once

#include "LandweaveLib/HxFileName.h"

/// The abstract base of the system's maps: the file a map belongs to and the operations that load,
/// store and export it. A map made without a file holds the no-file value. Not thread-safe: a map is
/// used by one thread at a time.
class HxMap
{
public:
    explicit HxMap(const LandweaveLib::File::HxFileName& fileName = LandweaveLib::File::HxFileName());
    HxMap(const HxMap& other);
    HxMap& operator=(const HxMap& other);
    virtual ~HxMap();

    /// Replaces the file name and nothing else: cells that are loaded stay and are not reloaded.
    void SetFileName(const LandweaveLib::File::HxFileName& fileName);
    const LandweaveLib::File::HxFileName& GetFileName() const { return m_FileName; }

    /// Reads the map from its file; answers false on failure and shows nothing.
    [[nodiscard]] virtual bool Load(bool readOnly) = 0;
    /// Writes the map to its own file; answers false on failure and shows nothing.
    [[nodiscard]] virtual bool Store() const = 0;
    /// Writes the map to `fileName` as `Store` writes it to the map's own file. A raster map hands the
    /// name to its cell data and never changes its own name, so other threads may read the name while
    /// it is exported. Any other map is stored through `Store` with its name replaced for the duration
    /// of the call and restored afterwards, also when `Store` fails or throws.
    [[nodiscard]] virtual bool Export(const LandweaveLib::File::HxFileName& fileName) const;
    virtual bool IsLoaded() const = 0;
    virtual bool IsReadOnly() const = 0;
    /// Whether the map belongs to a file; whether that file exists is not tested.
    virtual bool HasPersistentStorage() const;
    virtual void Unload() = 0;

private:
    // `Export` of maps other than raster maps redirects `Store` by changing the name for the duration
    // of the call.
    mutable LandweaveLib::File::HxFileName m_FileName;
};
