#include "NativeDialogKeys.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <dlfcn.h>

namespace
{

// The leading fields of GdkEventKey, as GTK 3 lays them out.
struct KeyEvent
{
    int type; // GDK_KEY_PRESS 8, GDK_KEY_RELEASE 9
    void* window;
    signed char sendEvent;
    unsigned int time;
    unsigned int state;
    unsigned int keyval;
};

constexpr int kKeyPress = 8;
constexpr int kKeyRelease = 9;
constexpr unsigned int kShift = 1u << 0;
constexpr unsigned int kControl = 1u << 2;
// Alt, the Super and Meta keys: with any of them it is another shortcut.
constexpr unsigned int kModifiers =
    kShift | kControl | (1u << 3) | (1u << 6) | (1u << 26) | (1u << 27) | (1u << 28);
constexpr unsigned int kKeyL = 0x04c;
constexpr unsigned int kKeyl = 0x06c;

using Snooper = int (*)(void* widget, KeyEvent* event, void* data);
using InstallSnooper = unsigned int (*)(Snooper, void*);
using NewWindowGroup = void* (*)();
using AddToWindowGroup = void (*)(void* group, void* window);

std::function<void()> g_toggle;

// Whether widget is the top-level window of one of the program's windows.
bool IsOurs(void* widget)
{
    for (wxWindow* window : wxTopLevelWindows)
    {
        if (static_cast<void*>(window->GetHandle()) == widget)
            return true;
    }
    return false;
}

int Snoop(void* widget, KeyEvent* event, void*)
{
    if (event == nullptr || (event->type != kKeyPress && event->type != kKeyRelease))
        return 0;
    if ((event->state & kModifiers) != (kShift | kControl) ||
        (event->keyval != kKeyL && event->keyval != kKeyl))
        return 0;
    if (IsOurs(widget))
        return 0; // the application's event filter acts on it
    // The press is taken too, so the question box does not see half a key.
    if (event->type == kKeyRelease && g_toggle)
        g_toggle();
    return 1;
}

template <typename F> F Lookup(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}

} // namespace

void NativeDialogKeys::Install(std::function<void()> toggle)
{
    const bool first = !g_toggle;
    g_toggle = std::move(toggle);
    if (!first)
        return;
    // Kept by GTK 3 for exactly this: a key seen before any window's handler.
    if (auto install = Lookup<InstallSnooper>("gtk_key_snooper_install"))
        install(Snoop, nullptr);
}

void NativeDialogKeys::KeepUsable(wxWindow* window)
{
    auto newGroup = Lookup<NewWindowGroup>("gtk_window_group_new");
    auto add = Lookup<AddToWindowGroup>("gtk_window_group_add_window");
    if (window == nullptr || window->GetHandle() == nullptr || !newGroup || !add)
        return;
    add(newGroup(), window->GetHandle());
}

#elif defined(__WXMSW__)
#include <windows.h>

namespace
{

std::function<void()> g_toggle;
HHOOK g_hook = nullptr;

bool Held(int key)
{
    return (::GetKeyState(key) & 0x8000) != 0;
}

// Whether window is one of the program's top-level windows.
bool IsOurs(HWND window)
{
    for (wxWindow* top : wxTopLevelWindows)
    {
        if (static_cast<HWND>(top->GetHandle()) == window)
            return true;
    }
    return false;
}

// Sees every key of this thread, also those of a message box's own loop.
LRESULT CALLBACK KeyHook(int code, WPARAM key, LPARAM flags)
{
    if (code == HC_ACTION && key == 'L' && Held(VK_CONTROL) && Held(VK_SHIFT) && !Held(VK_MENU) &&
        !Held(VK_LWIN) && !Held(VK_RWIN))
    {
        const HWND active = ::GetActiveWindow();
        if (active != nullptr && !IsOurs(active))
        {
            // Bit 31: the key goes up. The press is taken too.
            if ((static_cast<unsigned long>(flags) & 0x80000000ul) != 0 && g_toggle)
                g_toggle();
            return 1;
        }
    }
    return ::CallNextHookEx(g_hook, code, key, flags);
}

} // namespace

void NativeDialogKeys::Install(std::function<void()> toggle)
{
    g_toggle = std::move(toggle);
    if (g_hook == nullptr)
        g_hook = ::SetWindowsHookExW(WH_KEYBOARD, KeyHook, nullptr, ::GetCurrentThreadId());
}

void NativeDialogKeys::KeepUsable(wxWindow*) {}

#else

void NativeDialogKeys::Install(std::function<void()>) {}

void NativeDialogKeys::KeepUsable(wxWindow*) {}

#endif
