/*
 * Starts and stops GDI+ and draws an image scaled into a rectangle. It also finds a GDI+ font
 * family for a GDI font by trying its face name, then the family the font mapper chose, then the
 * generic sans-serif family.
 */
#include "framework/gdiplus_session.h"

#include <vector>

namespace fw {

ULONG_PTR StartGdiplus() {
    Gdiplus::GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = nullptr;
    input.SuppressBackgroundThread = FALSE;
    input.SuppressExternalCodecs = FALSE;
    ULONG_PTR token = 0;
    // A failed start gives 0, the same value StopGdiplus ignores, so stopping after a failed start
    // does nothing.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 0;
    return token;
}

void StopGdiplus(ULONG_PTR token) {
    if (token) Gdiplus::GdiplusShutdown(token);
}

}  // namespace fw

namespace fw {

void DrawImageStretched(HDC dc, Gdiplus::Image* image, const RECT& rect) {
    if (!image) return;
    Gdiplus::Graphics graphics(dc);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.DrawImage(image, Gdiplus::Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
}

}  // namespace fw

namespace fw {

namespace {

bool Usable(const Gdiplus::FontFamily& family) { return family.GetLastStatus() == Gdiplus::Ok; }

}  // namespace

std::unique_ptr<Gdiplus::FontFamily> FontFamilyOf(HDC dc, HFONT font) {
    LOGFONTW record = {};
    if (font) GetObjectW(font, sizeof(record), &record);
    auto family = std::make_unique<Gdiplus::FontFamily>(record.lfFaceName);
    if (Usable(*family)) return family;
    HGDIOBJ old = SelectObject(dc, font);
    UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
    // The first call returns the size the metrics need, or 0 when the font has no outline metrics;
    // any size smaller than the structure skips this step.
    if (size >= sizeof(OUTLINETEXTMETRICW)) {
        std::vector<unsigned char> buffer(size);
        auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
        if (GetOutlineTextMetricsW(dc, size, metrics)) {
            // The family name field holds an offset from the start of the buffer, not a pointer,
            // so it is checked against the buffer size before it is used.
            auto offset = reinterpret_cast<size_t>(metrics->otmpFamilyName);
            if (offset < size) {
                family = std::make_unique<Gdiplus::FontFamily>(reinterpret_cast<const wchar_t*>(buffer.data() + offset));
            }
        }
    }
    SelectObject(dc, old);
    if (Usable(*family)) return family;
    const Gdiplus::FontFamily* generic = Gdiplus::FontFamily::GenericSansSerif();
    if (generic && Usable(*generic)) return std::unique_ptr<Gdiplus::FontFamily>(generic->Clone());
    return nullptr;
}

}  // namespace fw
