#pragma once

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapType.h"

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace LandweaveLib::MapData
{

/// Opens a raster file as a new raster map whose cell type is that of the file's first band (a
/// `HxRasterMap<T>` for the seven cell types), loaded into `storage` with the read-only flag given.
/// The caller owns the map. Null, with no message, when the file cannot be opened, has no band or a
/// band of another data type, or cannot be loaded into that storage (`ECallback` never can).
HxMap* LoadRasterMap(const File::HxFileName& fileName, bool readOnly, HxRasterMapType storage);

/// Copies the raster file `source` to `target`, whose extension selects the format: a file of the
/// same format is copied with all of its companion files unchanged, any other is converted by GDAL
/// without loading it into a raster map. The target's missing folders are created. Answers false
/// when the target's extension has no format, the source is the no-file value or cannot be opened,
/// or the copy fails; the source is never changed and a failed copy leaves a former target as it
/// was. A source that cannot hold the cells its header claims (as a load refuses it), and a copy
/// that would take more than the free room beside the target, are refused before the target or its
/// folder is made, the refusal naming the file and the reason kept as the raster library's last
/// error on this thread. Copying a file onto itself changes nothing and answers true. Shows nothing.
[[nodiscard]] bool CopyRasterMap(const File::HxFileName& source, const File::HxFileName& target);

/// A bound of the loader's own on the cells of one raster map that it loads: at most `bytes` of
/// memory for a map in memory (its cells and its table of rows), at most `bytes` in the folder of
/// temporary files for a tiled one, besides what the machine's memory, the process's limits and the
/// folder's free room leave. A map whose cells take more is refused before anything is allocated,
/// as one larger than the machine's memory is, the message giving the bound. None, the default,
/// sets no bound of its own. For programs that read outside input within less memory than the
/// machine has where the process's limits cannot be set (a program under AddressSanitizer reserves
/// more address space than any such limit allows); maps that are being loaded keep the bound they
/// started with.
void SetLoadBound(std::optional<uint64_t> bytes);
/// The bound that `SetLoadBound` set last; none when there is none.
std::optional<uint64_t> LoadBound();

/// The message of the raster library's last error on this thread, such as the refusal that
/// `CopyRasterMap` keeps; empty when there is none or the raster library was never loaded. Loads
/// nothing. The names of files it quotes show their control characters escaped
/// (`LandweaveLib::EscapeControlCharacters`).
std::string LastRasterLibraryError();

// The XML form of a raster-map value. These live in the map's namespace, so that argument-dependent
// lookup finds them from the value templates of the framework whatever the order of the includes.

/// Sets the map's file name from the element's text, relative to the folder of the element's
/// document ("no_file" gives the no-file value). The cells are neither loaded nor released. Answers
/// whether a file name was read.
template <class T> bool OnRead(const xercesc::DOMElement* element, HxRasterMap<T>& map);
/// Appends the map's file name, relative to the folder of the element's document, as the element's
/// text; the cells are not written.
template <class T> bool OnWrite(xercesc::DOMElement* element, const HxRasterMap<T>& map);

extern template bool OnRead(const xercesc::DOMElement*, HxRasterMap<unsigned char>&);
extern template bool OnRead(const xercesc::DOMElement*, HxRasterMap<short>&);
extern template bool OnRead(const xercesc::DOMElement*, HxRasterMap<unsigned short>&);
extern template bool OnRead(const xercesc::DOMElement*, HxRasterMap<int>&);
extern template bool OnRead(const xercesc::DOMElement*, HxRasterMap<unsigned int>&);
extern template bool OnRead(const xercesc::DOMElement*, HxRasterMap<float>&);
extern template bool OnRead(const xercesc::DOMElement*, HxRasterMap<double>&);
extern template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<unsigned char>&);
extern template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<short>&);
extern template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<unsigned short>&);
extern template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<int>&);
extern template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<unsigned int>&);
extern template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<float>&);
extern template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<double>&);

} // namespace LandweaveLib::MapData
