// Window: the base of every window and control of the program. It owns one
// HWND and receives that window's messages in HandleMessage, one switch per
// class. Controls of the system classes (button, static, edit, progress) are
// created with CreateControl and subclassed; what the class does not handle
// goes to DefaultHandling, the original window procedure.
//
// Parents reflect the messages that belong to a child back to it, as MFC
// does: owner drawing (WM_DRAWITEM, WM_MEASUREITEM), colour requests
// (WM_CTLCOLOR*) and command notifications. A control answers them in
// HandleReflected.
//
//   class CMyControl : public fw::Window {
//       LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
//           switch (msg) {
//           case WM_MOUSEMOVE: ...; break;
//           }
//           return DefaultHandling(msg, wp, lp);
//       }
//   };
#pragma once
#include <windows.h>

#include <string>

namespace fw {

class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return hwnd_; }
    bool Exists() const { return hwnd_ != nullptr && IsWindow(hwnd_); }

    // Creates a child window of a system class and subclasses it.
    bool CreateControl(const wchar_t* className, const wchar_t* text, DWORD style,
                       const RECT& rect, HWND parent, int id, DWORD exStyle = 0);
    // Routes the messages of an existing window to this object.
    bool Attach(HWND hwnd);
    // Gives the window back to its original procedure.
    HWND Detach();
    // The object attached to a window, or null.
    static Window* FromHandle(HWND hwnd);

    int Id() const { return hwnd_ ? GetDlgCtrlID(hwnd_) : 0; }
    void Show(bool visible) const;
    bool IsVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }
    void Enable(bool enabled) const;
    bool IsEnabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }
    void SetText(const std::wstring& text) const;
    std::wstring Text() const;
    RECT ClientRect() const;
    void Invalidate(bool erase = true) const;
    void MoveTo(const RECT& rect, bool repaint = true) const;
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const;

    // Called by the modal loop for every message aimed at this window or one
    // of its children, before the dialog manager sees it. True swallows it.
    virtual bool PreTranslateMessage(MSG& msg);
    // A message the parent reflected back; true when handled, with result.
    virtual bool HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

protected:
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    // The last message of the window has been handled; the HWND is gone.
    virtual void OnFinalMessage() {}
    // Hook run right after the window was attached.
    virtual void OnAttached() {}

    LRESULT DefaultHandling(UINT msg, WPARAM wp, LPARAM lp);

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                         UINT_PTR id, DWORD_PTR data);
    LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp);

    HWND hwnd_ = nullptr;
};

// A control drawn by its owner: the parent's WM_DRAWITEM comes back to
// DrawItem. SetOwnerDrawnStyle swaps the control's type style (button or
// static) for the owner-drawn one.
class OwnerDrawnWindow : public Window {
public:
    bool HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

protected:
    virtual void DrawItem(const DRAWITEMSTRUCT& item) = 0;
    void SetOwnerDrawnStyle(LONG_PTR typeMask, LONG_PTR ownerDrawn) const;
};

// Sends a reflected message to the child it belongs to. Containers call it
// first for WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR* and WM_COMMAND; true
// when the child handled it.
bool ReflectToChild(HWND parent, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

// Owner-drawn pop-up menus answer WM_MEASUREITEM and WM_DRAWITEM of their
// items while they are tracked (one at a time per thread).
class OwnerDrawMenuHandler {
public:
    virtual ~OwnerDrawMenuHandler() = default;
    virtual bool MeasureItem(MEASUREITEMSTRUCT& item) = 0;
    virtual bool DrawItem(const DRAWITEMSTRUCT& item) = 0;
};
void SetActiveMenuHandler(OwnerDrawMenuHandler* handler);

// The application's main window: the parent of message boxes and the
// target of the pages' notifications. Set once the window exists.
void SetMainWindow(HWND hwnd);
HWND MainWindow();

// The filter shared by the main window and its pages: a key-down of Escape
// or Enter never reaches the dialog manager, so neither closes a window.
bool IsEscapeOrEnterKeyDown(const MSG& msg);

}  // namespace fw
