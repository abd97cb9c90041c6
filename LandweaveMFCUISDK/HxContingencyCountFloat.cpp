/*
 * Expands HX_CONTINGENCY_INSTANCES for float, using the included counter implementation.
 */
#include "HxContingencyTableCounterImpl.h"

using namespace LandweaveLib::MapData;

HX_CONTINGENCY_INSTANCES(float)
