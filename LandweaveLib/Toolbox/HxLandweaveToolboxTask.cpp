/*
 * Holds only the out-of-line definition of the task's defaulted destructor.
 */
#include "LandweaveLib/HxLandweaveToolboxTask.h"

HxLandweaveToolboxTask::~HxLandweaveToolboxTask() = default;
