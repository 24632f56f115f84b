// CMyusbListbox: the stick page's list of attached USB sticks, one 30-pixel
// line per stick: a check mark (the selected line is checked), then its
// letters, disk number, model and size. Each line's string is the disk's
// device path; the visible text is made when the line is drawn, from the
// page's scanner. A protected stick is listed greyed, with the reason on the
// lines below, and cannot be selected.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    static constexpr int kProtectedLineHeight = 66;  // the stick and two lines of its reason
    // The text id (lit::) of why a disk must not be made a stick; null when
    // it may.
    using Protection = std::function<const char*(DWORD diskNumber)>;

    // Rescans and lists every USB disk with a medium that is removable, or
    // any when `showFixedUsbDisks`, each with its protection; returns the
    // number of lines.
    int FillStickList(bool showFixedUsbDisks, const Protection& protection = nullptr);
    int Count() const;
    int Selection() const;
    // Selects `line` unless it is protected; false then.
    bool Select(int line) const;
    // The first line that may be chosen; -1 when none.
    int FirstChoosable() const;
    // Why line `line` cannot be chosen (a lit:: id); null when it can.
    const char* ProtectionOf(int line) const;
    std::wstring LineString(int line) const;

    bool HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void DrawLine(const DRAWITEMSTRUCT& item);
    void PaintEmptyHint();

    // Puts the selection back on the last line that may be chosen when a
    // click, a drag or a key moved it onto a protected line.
    LRESULT KeepOffProtected(UINT msg, WPARAM wp, LPARAM lp);

    UsbDiskScanner* m_scanner = nullptr;
    std::vector<const char*> m_protection;  // by line
    int m_lastChoosable = -1;
    std::unique_ptr<Gdiplus::Image> m_unchecked;
    std::unique_ptr<Gdiplus::Image> m_checked;
};
