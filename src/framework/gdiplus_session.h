// GDI+ start-up and shutdown. The application starts GDI+ once before any
// window exists and keeps the token until it ends.
#pragma once
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <memory>

namespace fw {

// Starts GDI+ version 1 (with its background thread, no debug callback);
// the token, or 0 when GDI+ could not start.
ULONG_PTR StartGdiplus();
// Shuts GDI+ down; a zero token does nothing.
void StopGdiplus(ULONG_PTR token);

}  // namespace fw

namespace fw {

// Draws a picture stretched over a rectangle of a device context.
void DrawImageStretched(HDC dc, Gdiplus::Image* image, const RECT& rect);

}  // namespace fw

namespace fw {

// The GDI+ family of a GDI font: its face name, or the family the font
// mapper actually chose for it (a substitute face is unknown to GDI+), or
// the generic sans-serif family; null when none is usable.
std::unique_ptr<Gdiplus::FontFamily> FontFamilyOf(HDC dc, HFONT font);

}  // namespace fw
