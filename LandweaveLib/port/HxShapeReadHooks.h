#pragma once

#include <shapefil.h>

namespace LandweaveLib::port
{

/// File hooks for the shape library's read-only opens ("r", "rb"): each file is read through a
/// block buffer of its own with positioned reads, so that the library's seek before every record
/// costs no system call while the record lies in the block read last. Opens for writing fail
/// through these hooks; callers open writable files with the library's default hooks.
SAHooks* ShapeReadHooks();

/// Whether `access` opens a file to read only, so that `ShapeReadHooks` serve it.
bool IsShapeReadAccess(const char* access);

} // namespace LandweaveLib::port
