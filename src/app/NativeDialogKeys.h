#pragma once

#include <functional>

class wxWindow;

// The log window's shortcut (Control+Shift+L) while a native dialog of the
// toolkit is open: a question box on GTK is not a window of ours, so its keys
// never reach the application's event filter, and its modal grab keeps every
// other window from taking input.
//
// Install watches every key the toolkit delivers, takes the shortcut where it
// goes to a window the program did not build (a native question box), and
// calls toggle on its release; keys for the program's own windows are left
// to the event filter. KeepUsable puts window into a group of its own, so
// that a question's grab does not cover it: the technician can scroll the
// log while the question waits.
//
// GUI thread only. On GTK the keys are watched with a key snooper, reached
// through the functions the process has already loaded (the build needs no
// GTK headers); on Windows with a keyboard hook of the GUI thread, which also
// sees the keys of a message box's own loop (KeepUsable does nothing there).
namespace NativeDialogKeys
{
void Install(std::function<void()> toggle);
void KeepUsable(wxWindow* window);
} // namespace NativeDialogKeys
