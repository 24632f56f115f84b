// CMyMemDC: an off-screen drawing surface for flicker-free painting. Drawing
// goes to a bitmap the size of the target's clip box (filled white first, in
// the target's own coordinates); the destructor copies it onto the target.
// A printer target is drawn on directly.
//
//   PAINTSTRUCT ps;
//   HDC dc = BeginPaint(hwnd, &ps);
//   {
//       CMyMemDC mem(dc);
//       FillRect(mem, &rect, brush);
//   }
//   EndPaint(hwnd, &ps);
#pragma once
#include <windows.h>

class CMyMemDC {
public:
    explicit CMyMemDC(HDC target);
    ~CMyMemDC();
    CMyMemDC(const CMyMemDC&) = delete;
    CMyMemDC& operator=(const CMyMemDC&) = delete;

    operator HDC() const { return dc_; }
    HDC Dc() const { return dc_; }
    const RECT& ClipBox() const { return clip_; }
    bool IsOffScreen() const { return offScreen_; }

private:
    HDC target_;
    HDC dc_;
    RECT clip_ = {};
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    bool offScreen_ = false;
};

namespace fw {

// BeginPaint/EndPaint for the scope of a WM_PAINT handler.
class PaintScope {
public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
    ~PaintScope() { EndPaint(hwnd_, &ps_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC Dc() const { return dc_; }
    const RECT& Area() const { return ps_.rcPaint; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_ = {};
    HDC dc_;
};

// Paints a window's whole client area in one colour through an off-screen
// bitmap: the background handler of the main window and of the pages.
void PaintSolidBackground(HWND hwnd, COLORREF colour);

}  // namespace fw
