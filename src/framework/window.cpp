/*
 * Ties each Window object to its HWND through a window subclass whose data is the object pointer,
 * so FromHandle can find the object from the handle. SubclassProc passes messages to Dispatch,
 * which first offers owner-drawn menu items to the thread's active menu handler, then reflects a
 * child's messages to that child's object, and only then calls HandleMessage. WM_NCDESTROY takes a
 * separate path that removes the subclass and clears the handle before OnFinalMessage.
 */
#include "framework/window.h"

#include <commctrl.h>

#include <vector>

namespace fw {

namespace {

// One subclass id for the whole program; the object pointer is the data.
constexpr UINT_PTR kSubclassId = 0x56455631;  // 'VEV1'

// Each thread has its own copy, so a handler set on one thread is not seen by windows whose
// messages run on another.
thread_local OwnerDrawMenuHandler* t_activeMenu = nullptr;
HWND volatile g_mainWindow = nullptr;

HWND ReflectionTarget(HWND parent, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        // Menu items have no control window; they go to the menu handler instead.
        return item && item->CtlType != ODT_MENU ? item->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lp);
        // WM_MEASUREITEM names its control only by the id in wParam, so the handle is looked up
        // among the parent's children.
        return item && item->CtlType != ODT_MENU ? GetDlgItem(parent, static_cast<int>(wp)) : nullptr;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_COMMAND:
        // lParam is the sending control's handle; a WM_COMMAND from a menu or accelerator carries
        // zero and so is not reflected.
        return reinterpret_cast<HWND>(lp);
    default:
        return nullptr;
    }
}

bool HandleMenuItem(UINT msg, LPARAM lp, LRESULT& result) {
    if (!t_activeMenu || !lp) return false;
    if (msg == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (item->CtlType != ODT_MENU || !t_activeMenu->MeasureItem(*item)) return false;
    } else if (msg == WM_DRAWITEM) {
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (item->CtlType != ODT_MENU || !t_activeMenu->DrawItem(*item)) return false;
    } else {
        return false;
    }
    result = TRUE;
    return true;
}

}  // namespace

// Detaching first sends the destruction messages to the original procedure instead of to an object
// being destroyed, and OnFinalMessage is not called on this path.
Window::~Window() {
    if (hwnd_) {
        HWND hwnd = Detach();
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
}

bool Window::CreateControl(const wchar_t* className, const wchar_t* text, DWORD style,
                           const RECT& rect, HWND parent, int id, DWORD exStyle) {
    HWND hwnd = CreateWindowExW(exStyle, className, text, style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return false;
    // A window that cannot be attached is destroyed, so a failed CreateControl leaves no window
    // behind.
    if (!Attach(hwnd)) {
        DestroyWindow(hwnd);
        return false;
    }
    return true;
}

bool Window::Attach(HWND hwnd) {
    // Refuses when this object already has a window, when the handle is null, or when another
    // object is already attached to the window.
    if (hwnd_ || !hwnd || FromHandle(hwnd)) return false;
    if (!SetWindowSubclass(hwnd, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    hwnd_ = hwnd;
    // hwnd_ is set before OnAttached, so the hook can already use Handle and Send.
    OnAttached();
    return true;
}

HWND Window::Detach() {
    HWND hwnd = hwnd_;
    if (hwnd) RemoveWindowSubclass(hwnd, SubclassProc, kSubclassId);
    hwnd_ = nullptr;
    return hwnd;
}

Window* Window::FromHandle(HWND hwnd) {
    DWORD_PTR data = 0;
    if (!hwnd || !GetWindowSubclass(hwnd, SubclassProc, kSubclassId, &data)) return nullptr;
    return reinterpret_cast<Window*>(data);
}

void Window::Show(bool visible) const {
    if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
}

void Window::Enable(bool enabled) const {
    if (hwnd_) EnableWindow(hwnd_, enabled ? TRUE : FALSE);
}

void Window::SetText(const std::wstring& text) const {
    if (hwnd_) SetWindowTextW(hwnd_, text.c_str());
}

std::wstring Window::Text() const {
    if (!hwnd_) return {};
    int length = GetWindowTextLengthW(hwnd_);
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    int copied = GetWindowTextW(hwnd_, buffer.data(), length + 1);
    // Uses the count actually copied, which may be less than the length asked for; a failure gives
    // an empty string.
    return std::wstring(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

RECT Window::ClientRect() const {
    RECT rect = {};
    if (hwnd_) GetClientRect(hwnd_, &rect);
    return rect;
}

void Window::Invalidate(bool erase) const {
    if (hwnd_) InvalidateRect(hwnd_, nullptr, erase ? TRUE : FALSE);
}

void Window::MoveTo(const RECT& rect, bool repaint) const {
    if (hwnd_)
        MoveWindow(hwnd_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   repaint ? TRUE : FALSE);
}

LRESULT Window::Send(UINT msg, WPARAM wp, LPARAM lp) const {
    return hwnd_ ? SendMessageW(hwnd_, msg, wp, lp) : 0;
}

bool Window::PreTranslateMessage(MSG&) { return false; }

LRESULT Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    return DefaultHandling(msg, wp, lp);
}

bool Window::HandleReflected(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

LRESULT Window::DefaultHandling(UINT msg, WPARAM wp, LPARAM lp) {
    return DefSubclassProc(hwnd_, msg, wp, lp);
}

LRESULT Window::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    if (HandleMenuItem(msg, lp, result)) return result;
    if (ReflectToChild(hwnd_, msg, wp, lp, result)) return result;
    return HandleMessage(msg, wp, lp);
}

LRESULT CALLBACK Window::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                      DWORD_PTR data) {
    auto* self = reinterpret_cast<Window*>(data);
    // The last message is handled first, and then the subclass is removed while the window still
    // exists.
    if (msg == WM_NCDESTROY) {
        LRESULT result = self->HandleMessage(msg, wp, lp);
        RemoveWindowSubclass(hwnd, SubclassProc, kSubclassId);
        // Cleared before OnFinalMessage, so Exists is false there and the destructor does not try
        // to destroy the window again.
        self->hwnd_ = nullptr;
        self->OnFinalMessage();
        return result;
    }
    return self->Dispatch(msg, wp, lp);
}

bool OwnerDrawnWindow::HandleReflected(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_DRAWITEM) return false;
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
    result = TRUE;
    return true;
}

void OwnerDrawnWindow::SetOwnerDrawnStyle(LONG_PTR typeMask, LONG_PTR ownerDrawn) const {
    LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    // The type bits are replaced, not added to: with mask SS_TYPEMASK and SS_OWNERDRAW, for
    // example, a static control loses its previous type.
    SetWindowLongPtrW(Handle(), GWL_STYLE, (style & ~typeMask) | ownerDrawn);
}

bool ReflectToChild(HWND parent, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    HWND target = ReflectionTarget(parent, msg, wp, lp);
    // A message that names the parent itself is never reflected back to it.
    if (!target || target == parent) return false;
    Window* child = Window::FromHandle(target);
    if (!child) return false;
    bool handled = child->HandleReflected(msg, wp, lp, result);
    // Command notifications still reach the parent's own handler.
    return msg == WM_COMMAND ? false : handled;
}

void SetActiveMenuHandler(OwnerDrawMenuHandler* handler) { t_activeMenu = handler; }

void SetMainWindow(HWND hwnd) { g_mainWindow = hwnd; }

HWND MainWindow() { return g_mainWindow; }

bool IsEscapeOrEnterKeyDown(const MSG& msg) {
    return msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN);
}

}  // namespace fw
