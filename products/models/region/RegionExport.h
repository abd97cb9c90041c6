#pragma once

/// Marks what Region.so exports to the programs that link it (the creation functions): visible
/// whatever visibility the library is compiled with.
#define REGION_EXPORT __attribute__((visibility("default")))
