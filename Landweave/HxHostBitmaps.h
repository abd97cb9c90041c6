#pragma once

struct HxImageResource;

/// The host's own bitmap `id` of the program's resource table (the tool bar's button images
/// 213-218, 16 × 16 with alpha); null when it has none.
const HxImageResource* HxHostBitmap(unsigned id);
