#pragma once

class wxWindow;

/// Lays out the native widgets of `window`'s top-level window now rather than at the toolkit's next
/// frame. A window that was just added (a child frame is a new page of the frame's notebook) then
/// has its size before anything draws: GTK otherwise draws a notebook that gained a page with the
/// sizes of before, and warns of gadgets with negative dimensions, whenever a paint is forced in
/// between (a redraw of the frame, a new status text). Does nothing for a window not on the screen.
void HxLayOutNow(wxWindow& window);
