// Owners of GDI objects: each deletes its object when it goes out of scope
// or receives a new one, so controls release their fonts and brushes on
// every path.
//
//   fw::Font font(fw::CreatePointFont(100, L"Microsoft YaHei"));
//   SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
#pragma once
#include <windows.h>

#include <string>

namespace fw {

template <typename Handle>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Handle handle) : handle_(handle) {}
    ~GdiObject() { Reset(); }
    GdiObject(GdiObject&& other) noexcept : handle_(other.Release()) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void Reset(Handle handle = nullptr) {
        if (handle_) DeleteObject(handle_);
        handle_ = handle;
    }
    Handle Release() {
        Handle handle = handle_;
        handle_ = nullptr;
        return handle;
    }

private:
    Handle handle_ = nullptr;
};

using Font = GdiObject<HFONT>;
using Brush = GdiObject<HBRUSH>;
using Pen = GdiObject<HPEN>;
using Bitmap = GdiObject<HBITMAP>;

// A font of the given size in tenths of a point for the screen, as
// MFC's CreatePointFont.
HFONT CreatePointFont(int tenthsOfPoint, const std::wstring& face, bool bold = false,
                      bool italic = false);
// The same from a font record whose height field holds tenths of a point.
HFONT CreatePointFontIndirect(const LOGFONTW& record);
// A font record with a face and a height in logical units (negative: the
// character height).
LOGFONTW MakeFontRecord(int height, const std::wstring& face, bool bold = false);
// The record of an existing font; a zeroed record for a null font.
LOGFONTW FontRecordOf(HFONT font);

}  // namespace fw
