#pragma once

/// The host's own string `id` of the program's resource table; null when it has none.
const char* HxHostString(unsigned id);
