#pragma once

// The value functions of the parameter values that live in files: raster maps of the seven cell types
// and the four- and five-dimensional HDF5 arrays. They are declared in the value types' own
// namespaces, where argument-dependent lookup finds them from the value templates whatever the order
// of the includes; the framework library compiles and exports them. The XML form of raster maps is
// the core library's (LandweaveLib/HxRasterMapIO.h).
//
// Only declarations: the types are named, not defined, so that the value templates can include this
// header without the raster and HDF5 headers.

#include "LandweaveLib/HxFileNameCollection.h"

#include <xercesc/dom/DOMElement.hpp>

#include <string>

namespace LandweaveLib::MapData
{
template <class T> class HxRasterMap;

/// True when the file names are equal (no cell is read, whether the file exists or not); false when
/// either is the no-file value. Otherwise each map that holds no cells is read into a temporary copy,
/// read-only (in memory for a map of callback kind), and the answer is whether both could be read, have the same rows, columns and extent,
/// and every pair of cells matches: equal values, or no-data in both maps by each map's own no-data
/// value (a NaN matches nothing). Neither map changes.
template <class T> bool CompareParameterValues(const HxRasterMap<T>& a, const HxRasterMap<T>& b);

/// Takes the source's value over. A target without cells only takes the source's file name and
/// storage kind; a target with cells that already has both stays as it is; a loaded source of the
/// target's kind is assigned (a deep copy); otherwise the target drops its cells, takes the source's
/// name and kind and reads that file again (so cells changed in the source's memory and not stored
/// do not come along). When that read fails, `HxLandweaveLibException` kind 2 names the file and the
/// target is left without cells under the source's name and kind. Callback cells come from no file:
/// of a callback source, the file is read in the target's former kind (in memory when that was
/// callback too), which is also the kind the target is left with. The source never changes.
template <class T> void CopyParameterValue(HxRasterMap<T>& target, const HxRasterMap<T>& source);

/// One item, described "map", with the map's file name (also the no-file value).
template <class T> File::HxFileNameCollection GetExternalFileNames(const HxRasterMap<T>& map);

/// Takes the file of the item "map": unless that is the no-file value or the map's own name, the
/// raster file is copied there (converted when the extension names another format) and the map takes
/// the new name, keeping its cells; answers whether it did. A failed copy raises
/// `HxLandweaveLibException` 1009 and the map keeps its name. Files that are in place are not
/// copied: the map only takes the name.
template <class T> bool SetExternalFileNames(const File::HxFileNameCollection& files, HxRasterMap<T>& map);

/// The same rule for a raster map known only by its file name `file` (a block's parameter that
/// names a map): takes the file of the item described `description`, copied there as above unless
/// the files are in place, and answers whether `file` changed. A failed copy raises
/// `HxLandweaveLibException` 1009 and `file` stays.
bool TakeRasterMapFile(const File::HxFileNameCollection& files, const std::string& description,
                       File::HxFileName& file);

} // namespace LandweaveLib::MapData

namespace LandweaveLib::IO
{
class HxHdfFile4D;
class HxHdfFile5D;

/// Equal arrays: the same number of elements at every level and every double equal (a NaN equals
/// nothing). File names are not compared.
bool CompareParameterValues(const HxHdfFile4D& a, const HxHdfFile4D& b);
bool CompareParameterValues(const HxHdfFile5D& a, const HxHdfFile5D& b);

/// One item, described "HdfMatrix4D" ("HdfMatrix5D"), with the array's file name.
File::HxFileNameCollection GetExternalFileNames(const HxHdfFile4D& array);
File::HxFileNameCollection GetExternalFileNames(const HxHdfFile5D& array);

/// The array takes the file of the item with its key, the no-file value when there is none, and
/// answers whether that differs from its former name. No file is copied, read or written: the data
/// reaches the new file at the next `OnWrite`.
bool SetExternalFileNames(const File::HxFileNameCollection& files, HxHdfFile4D& array);
bool SetExternalFileNames(const File::HxFileNameCollection& files, HxHdfFile5D& array);

/// Stores the array to its own file, then appends that file name (relative to the document's folder)
/// as the element's text. False, writing nothing into the element, when the array has no file or
/// cannot be stored.
bool OnWrite(xercesc::DOMElement* element, const HxHdfFile4D& array);
bool OnWrite(xercesc::DOMElement* element, const HxHdfFile5D& array);

/// Reads a file name from the element's text and loads the dataset "data" of that file. False when
/// there is no element (the array is unchanged) or the load fails (the array keeps its contents
/// under the new name).
bool OnRead(const xercesc::DOMElement* element, HxHdfFile4D& array);
bool OnRead(const xercesc::DOMElement* element, HxHdfFile5D& array);

} // namespace LandweaveLib::IO
