/*
 * Creates dialogs from an in-memory template with no controls and runs them either modeless or
 * modal, the modal kind through its own message loop. CreateFromTemplate passes the object as the
 * creation parameter, and DialogProc attaches it to the window on WM_INITDIALOG. RunModal disables
 * the owner and pumps messages until ended_ is set. EndDialog sets it in modal mode and only wakes
 * the loop, OnFinalMessage sets it when the window is destroyed from outside, and RunModal itself
 * destroys the window. RoutePreTranslate gives parent windows and then the dialog a look at each
 * message before dispatch.
 */
#include "framework/dialog.h"

#include <cstring>

namespace fw {

namespace {

// DLGTEMPLATE followed by empty menu, class and title words, DWORD-aligned.
struct alignas(4) EmptyTemplate {
    DLGTEMPLATE header;
    // Zero words mean no menu, the default dialog class and an empty title.
    WORD menu;
    WORD windowClass;
    WORD title;
};

EmptyTemplate MakeTemplate(DWORD style, DWORD exStyle, SIZE units) {
    EmptyTemplate t;
    // Zeroing clears the padding and the three trailing words.
    std::memset(&t, 0, sizeof(t));
    t.header.style = style;
    t.header.dwExtendedStyle = exStyle;
    // No controls are described; the dialog creates its own.
    t.header.cdit = 0;
    // Sizes are in dialog units and are narrowed to short.
    t.header.cx = static_cast<short>(units.cx);
    t.header.cy = static_cast<short>(units.cy);
    return t;
}

}  // namespace

Dialog::Dialog(int templateId, DWORD style, DWORD exStyle, SIZE dialogUnits)
    : templateId_(templateId), style_(style), exStyle_(exStyle), units_(dialogUnits) {}

Dialog::~Dialog() {
    // The handle is detached from the object before the window is destroyed.
    HWND hwnd = Detach();
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
}

HWND Dialog::CreateFromTemplate(HWND parent) {
    EmptyTemplate t = MakeTemplate(style_, exStyle_, units_);
    // Clears the end flag of any earlier run so it cannot stop this one at once.
    ended_ = false;
    // The object pointer travels as the init parameter and is read back in DialogProc.
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &t.header, parent, DialogProc,
                                      reinterpret_cast<LPARAM>(this));
}

bool Dialog::CreateModeless(HWND parent) {
    // Refuses to create a second window while one already exists.
    if (Handle()) return false;
    modal_ = false;
    return CreateFromTemplate(parent) != nullptr;
}

INT_PTR Dialog::RunModal(HWND parent) {
    if (Handle()) return -1;
    // Using the root ancestor as owner means that a child-window parent disables its whole
    // top-level window.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    modal_ = true;
    // Stays -1 when the dialog ends without EndDialog, for example when it is destroyed from
    // outside.
    result_ = -1;
    HWND self = CreateFromTemplate(owner);
    if (!self) {
        modal_ = false;
        return -1;
    }
    bool disabledOwner = owner && IsWindowEnabled(owner);
    if (disabledOwner) EnableWindow(owner, FALSE);
    // OnInitDialog may already have ended the dialog, in which case it is never shown.
    if (!ended_) ShowWindow(self, SW_SHOW);
    MSG msg;
    while (!ended_) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT was taken from the queue, so it is posted again for the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        // Routing is tried first; a message that was handled is neither translated nor dispatched.
        if (RoutePreTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Give the activation back before the dialog disappears.
    if (disabledOwner) {
        EnableWindow(owner, TRUE);
        if (GetActiveWindow() == self) SetActiveWindow(owner);
    }
    if (IsWindow(self)) DestroyWindow(self);
    modal_ = false;
    return result_;
}

bool Dialog::RoutePreTranslate(MSG& msg) {
    // Each wrapped window between the message's target and the dialog gets first refusal; the walk
    // stops at the dialog or at the first window that is not a child.
    for (HWND hwnd = msg.hwnd; hwnd; hwnd = GetParent(hwnd)) {
        Window* window = FromHandle(hwnd);
        if (window && window != this && window->PreTranslateMessage(msg)) return true;
        if (hwnd == Handle()) break;
        if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)) break;
    }
    // The dialog itself is asked last.
    return PreTranslateMessage(msg);
}

bool Dialog::PreTranslateMessage(MSG& msg) {
    HWND self = Handle();
    // Pages inside another dialog leave the keyboard to the top-level one.
    if (!self || (GetWindowLongPtrW(self, GWL_STYLE) & WS_CHILD)) return false;
    // Messages for windows outside this dialog are left alone.
    if (msg.hwnd != self && !IsChild(self, msg.hwnd)) return false;
    // IsDialogMessageW handles Tab, the arrow keys, Enter and Escape for the dialog.
    return IsDialogMessageW(self, &msg) != FALSE;
}

void Dialog::EndDialog(INT_PTR result) {
    if (modal_) {
        result_ = result;
        ended_ = true;
        // Wake the modal loop, which may be waiting in GetMessage.
        if (Handle()) PostMessageW(Handle(), WM_NULL, 0, 0);
        return;
    }
    // A modeless dialog has no loop, so it is destroyed at once.
    if (Handle()) DestroyWindow(Handle());
}

LRESULT Dialog::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // An empty template names no font, so the dialog keeps the one it is given.
    if (msg == WM_SETFONT) {
        font_ = reinterpret_cast<HFONT>(wp);
        // The low word of lp asks for a redraw.
        if (LOWORD(lp)) Invalidate();
        return 0;
    }
    if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(font_);
    // Only OK and Cancel commands with no control handle and a zero notification code become OnOK
    // and OnCancel; every other command goes to the default handling.
    if (msg == WM_COMMAND && lp == 0 && HIWORD(wp) == 0) {
        if (LOWORD(wp) == IDOK) {
            OnOK();
            return 0;
        }
        if (LOWORD(wp) == IDCANCEL) {
            OnCancel();
            return 0;
        }
    }
    return DefaultHandling(msg, wp, lp);
}

void Dialog::CentreOnOwner(int width, int height) {
    RECT area;
    HWND owner = GetWindow(Handle(), GW_OWNER);
    if (!owner || !IsWindowVisible(owner) || IsIconic(owner))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    else
        GetWindowRect(owner, &area);
    // Centres within the owner, or within the work area when there is none; with an area from 0 to
    // 1920 and a width of 800, left is 560.
    SetWindowPos(Handle(), nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Dialog::OnFinalMessage() {
    // A modal dialog destroyed from outside still ends its loop.
    if (modal_) ended_ = true;
}

INT_PTR CALLBACK Dialog::DialogProc(HWND hwnd, UINT msg, WPARAM, LPARAM lp) {
    // Every message except WM_INITDIALOG returns FALSE here.
    if (msg != WM_INITDIALOG) return FALSE;
    auto* self = reinterpret_cast<Dialog*>(lp);
    if (!self->Attach(hwnd)) return FALSE;
    // Returning TRUE lets the system set the default focus.
    return self->OnInitDialog() ? TRUE : FALSE;
}

}  // namespace fw
