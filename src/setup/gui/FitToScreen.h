#pragma once

class wxTopLevelWindow;

// Shrinks window to the work area of the screen it is on (or the first
// screen) when it is larger, lowers its minimum size to match and centres it
// there; a window that fits keeps its size. On a small screen with a large
// font (1024 x 768 with a 1.5 font scale) a window sized in dialog units
// would otherwise reach past the screen's edge, its buttons with it. The
// window's sizer gives what room there is to its stretching parts. GUI thread.
void FitToScreen(wxTopLevelWindow* window);
