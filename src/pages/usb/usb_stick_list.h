// CMyusbListbox: the stick page's list of attached USB sticks, one 30-pixel
// line per stick: a check mark (the selected line is checked), then its
// letters, disk number, model and size. Each line's string is the disk's
// device path; the visible text is made when the line is drawn, from the
// page's scanner.
#pragma once
#include <memory>
#include <string>

#include "framework/window.h"
#include "usb/usb_disk_scanner.h"

namespace Gdiplus {
class Image;
}

class CMyusbListbox : public fw::Window {
public:
    static constexpr int kLineHeight = 30;

    CMyusbListbox();
    ~CMyusbListbox() override;
    bool Create(const RECT& rect, HWND parent, int id);
    void SetScanner(UsbDiskScanner* scanner) { m_scanner = scanner; }
    // Rescans and lists every USB disk with a medium that is removable, or
    // any when `showFixedUsbDisks`; returns the number of lines.
    int FillStickList(bool showFixedUsbDisks);
    int Count() const;
    int Selection() const;
    void Select(int line) const;
    std::wstring LineString(int line) const;

    bool HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void DrawLine(const DRAWITEMSTRUCT& item);
    void PaintEmptyHint();

    UsbDiskScanner* m_scanner = nullptr;
    std::unique_ptr<Gdiplus::Image> m_unchecked;
    std::unique_ptr<Gdiplus::Image> m_checked;
};
