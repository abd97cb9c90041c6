#pragma once

#include "LandweaveLib/HxFileName.h"

/// Checks a project file before the project document reads it.
///
/// The host's subclass validates the file against the project file's schema. The project document
/// owns the object and calls it on the host's window thread.
class HxLandweaveProjectValidation
{
public:
    virtual ~HxLandweaveProjectValidation();

    /// Returns normally for a valid file; throws, with a text that says what is wrong, for an
    /// invalid one.
    virtual void Validate(const LandweaveLib::File::HxFileName& projectFile) = 0;
};
