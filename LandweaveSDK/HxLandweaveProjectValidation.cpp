/*
 * Defines the destructor of HxLandweaveProjectValidation out of line, with default behaviour.
 */
#include "LandweaveSDK/HxLandweaveProjectValidation.h"

HxLandweaveProjectValidation::~HxLandweaveProjectValidation() = default;
