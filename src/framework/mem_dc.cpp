/*
 * Implements the off-screen surface: the constructor swaps in a memory bitmap covering the
 * target's clip box, and the destructor copies it back. Printers, or a failed GDI allocation, draw
 * directly.
 */
#include "framework/mem_dc.h"

CMyMemDC::CMyMemDC(HDC target) : target_(target), dc_(target) {
    GetClipBox(target, &clip_);
    offScreen_ = GetDeviceCaps(target, TECHNOLOGY) != DT_RASPRINTER;
    if (!offScreen_) return;
    int width = clip_.right - clip_.left;
    int height = clip_.bottom - clip_.top;
    HDC mem = CreateCompatibleDC(target);
    HBITMAP bitmap = mem ? CreateCompatibleBitmap(target, width > 0 ? width : 1, height > 0 ? height : 1)
                         : nullptr;
    if (!bitmap) {
        // Out of GDI resources: draw directly rather than not at all.
        if (mem) DeleteDC(mem);
        offScreen_ = false;
        return;
    }
    dc_ = mem;
    bitmap_ = bitmap;
    oldBitmap_ = SelectObject(dc_, bitmap_);
    // Shifting the origin to the clip box's corner lets callers draw in target coordinates; the
    // destructor's copy uses that same corner on both sides.
    SetWindowOrgEx(dc_, clip_.left, clip_.top, nullptr);
    FillRect(dc_, &clip_, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

CMyMemDC::~CMyMemDC() {
    if (!offScreen_) return;
    BitBlt(target_, clip_.left, clip_.top, clip_.right - clip_.left, clip_.bottom - clip_.top, dc_,
           clip_.left, clip_.top, SRCCOPY);
    SelectObject(dc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

namespace fw {

void PaintSolidBackground(HWND hwnd, COLORREF colour) {
    PaintScope paint(hwnd);
    // Declared after the paint scope, so it is destroyed first and copies its bitmap onto the
    // window before EndPaint runs.
    CMyMemDC mem(paint.Dc());
    RECT rect;
    GetClientRect(hwnd, &rect);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(mem, &rect, brush);
    DeleteObject(brush);
}

}  // namespace fw
