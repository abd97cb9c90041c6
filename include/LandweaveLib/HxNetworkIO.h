#pragma once

#include "LandweaveLib/HxNetwork2.h"

// Reading networks from shape files with their dBASE tables and from Arc/Info generate files, and
// writing them back. Every function answers true on success and shows its own message boxes through
// the message-box seam (LandweaveLib/HxMessageBox.h). None takes the network's lock: a caller that
// shares the network with other threads holds it around the call.
//
// An incremental read keeps what the network holds and adds to it; any other read clears the network
// first (schemas included). A read that refuses a file (missing or damaged files, a table out of step
// with the shapes, an unsupported shape type, a table that does not match the schema of an incremental
// read) does so before it changes the network.
//
// Writers replace their files as a whole: every file is written under a temporary name in the target's
// folder and renamed over the old one only when all of them were written, so a failed write leaves the
// files that were there.
//
// Tables are read in the character set that the ".cpg" file beside them names (else the one of their
// header's language byte, else ISO-8859-1) and their texts and field names converted to UTF-8; they
// are written in UTF-8 with a ".cpg" file that says so. An empty numeric cell (blank, or filled with
// '*') reads as not-a-number in a column with decimals and as the empty value (what a new field gives)
// in one without; both are written back as empty cells. A table whose records cannot be read is
// refused with "Cannot read file '<name>'." before the network changes.
//
// Written columns are as wide as their widest value needs (numbers at the field's decimals), at least
// the schema's width, and at most 254 bytes for texts and 255 for numbers: a value beyond that (and an
// infinite number) fails the write with a message that names the file, the field and the record
// (counted from 0), and the files stay as they were.

/// Nodes from point shapes (types 1, 11, 21), links from arc and polygon shapes (3, 5, 13, 15, 23, 25).
/// Record i of the table `tableFile` (may be null: no attributes) carries the attributes of shape i.
[[nodiscard]] bool ReadShapeFile(HxNetwork2& network, const char* shapeFile, const char* tableFile, bool incremental);
/// `ReadShapeFile` without a table.
[[nodiscard]] bool ReadShapeFile(HxNetwork2& network, const char* shapeFile, bool incremental);

/// Adds the fields of the table to the node (link) schema, nothing cleared; a null name does nothing.
[[nodiscard]] bool ReadNodePropertyFields(HxNetwork2& network, const char* tableFile);
[[nodiscard]] bool ReadLinkPropertyFields(HxNetwork2& network, const char* tableFile);

/// Links from the vectors of an Arc/Info generate file; each link gets `accType` in "AccType" and
/// the vector's id in "LinkId". A syntax error keeps what was read before it and answers false.
[[nodiscard]] bool ReadArcInfoAsciiVectorFile(HxNetwork2& network, const char* file, int accType, bool incremental);

/// The nodes as points (type 1) or the links as single-part arcs (type 3), with their table beside
/// them (the ".shp", ".shx" and ".dbf" files of the name).
[[nodiscard]] bool WriteNodesShapeFile(const HxNetwork2& network, const char* file);
[[nodiscard]] bool WriteLinksShapeFile(const HxNetwork2& network, const char* file);

/// One record per element and one column per stored field (the name's ".dbf" file).
[[nodiscard]] bool WriteNodesDbfFile(const HxNetwork2& network, const char* file);
[[nodiscard]] bool WriteLinksDbfFile(const HxNetwork2& network, const char* file);

/// The links whose "AccType" (-1 without the field) is `accType`, as an Arc/Info generate file.
[[nodiscard]] bool WriteArcInfoAsciiVectorFile(const HxNetwork2& network, const char* file, int accType);
