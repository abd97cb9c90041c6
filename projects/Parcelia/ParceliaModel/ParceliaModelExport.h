#pragma once

/// Marks what ParceliaModel.so exports to the libraries that link it (the model's user-interface
/// plug-in): visible whatever visibility the library is compiled with.
#define PARCELIA_MODEL_EXPORT __attribute__((visibility("default")))
