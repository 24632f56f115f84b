// CMyUsbOsListbox: one of the four system lists of the USB maker's system
// choice page. A scrollable, owner-painted list of catalogue systems, 66
// pixels each: title, two detail texts, description and a radio mark; the
// user marks at most one. Items whose record lacks the shown flag (0x80)
// are kept but not shown.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "framework/gdi_handle.h"
#include "framework/window.h"
#include "online/online_file_info.h"

namespace Gdiplus {
class Image;
}

struct USBOSLIST_ITEM {
    int displayId = -1;
    int height = 66;
    const COnlinefileinfo* record = nullptr;  // the catalogue's, not owned
    RECT rect = {};
    int systemIndex = -1;
};

class CMyUsbOsListbox : public fw::Window {
public:
    static constexpr int kItemHeight = 66;

    CMyUsbOsListbox();
    ~CMyUsbOsListbox() override;
    bool CreateList(HWND parent, const RECT& rect, int id);
    void ClearItems();
    void AddItem(const COnlinefileinfo* record, int systemIndex);
    // Rebuilds the shown items from the flag bytes and repaints.
    void LayoutItems();

    int selectedSystem = -1;
    const std::vector<USBOSLIST_ITEM*>& VisibleItems() const { return m_visible; }
    size_t ItemCount() const { return m_items.size(); }
    const USBOSLIST_ITEM& Item(size_t index) const { return *m_items[index]; }
    int TotalHeight() const { return m_totalHeight; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Paint();
    void DrawEntry(HDC dc, const USBOSLIST_ITEM& item, const RECT& clip);
    void UpdateScrollBar();
    void PlaceItems();
    void ScrollTo(int position);
    USBOSLIST_ITEM* ItemAt(POINT point) const;
    void OnMouseMove(POINT point);
    void OnMouseLeave();
    void OnButtonUp(POINT point);
    void OnScroll(int code);
    void OnWheel(int delta);

    std::vector<std::unique_ptr<USBOSLIST_ITEM>> m_items;
    std::vector<USBOSLIST_ITEM*> m_visible;
    int m_totalHeight = 0;
    int m_width = 0;
    int m_height = 0;
    int m_scroll = 0;
    int hoverItem = -1;
    bool trackingMouse = false;
    bool hasFocus = false;
    fw::Pen m_pen;
    fw::Font m_fonts[4];
    std::unique_ptr<Gdiplus::Image> m_unchecked;
    std::unique_ptr<Gdiplus::Image> m_checked;
};
