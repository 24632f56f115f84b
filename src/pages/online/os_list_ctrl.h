// CMyOsListCtrl: the selection page's list of catalogue images. Rows are
// drawn by the list itself, 80 pixels each, only those in view; each row in
// view carries an install button. The buttons are a small pool reused as
// the list scrolls, so the list holds the same few windows whatever the
// catalogue's size. A button posts WM_USER+21 with its row's index in the
// entry list to the main window.
#pragma once
#include <memory>
#include <vector>

#include "controls/color_button.h"
#include "core/os_list_model.h"
#include "framework/gdi_handle.h"
#include "framework/gdiplus_session.h"
#include "framework/window.h"
#include "online/online_file_info.h"

// What the list tells its parent with WM_NOTIFY (wParam = its id).
struct OsListNotification {
    NMHDR header;
    int displayId;                   // the row's position in view order, or -1
    const wchar_t* text;
    const COnlinefileinfo* record;   // the row's record, or null
    int value;
    enum Code { kPressed = 1, kPressStarted = 2, kRightPressed = 3, kDoubleClicked = 4 };
};

class CMyOsListCtrl : public fw::Window {
public:
    static constexpr int kControlId = 501;
    static constexpr int kButtonLeft = 680;
    static constexpr int kButtonTop = 25;

    CMyOsListCtrl();
    ~CMyOsListCtrl() override;

    // The list reads the records it shows from `entries` (not owned).
    bool CreateList(HWND parent, const RECT& rect, const std::vector<COnlinefileinfo>* entries);
    void ClearItems();
    void AddItem(const COnlinefileinfo& record, int entryIndex);
    void ShowCategory(uint8_t bit);
    void PlaceRowButtons();

    const core::OsListModel& Model() const { return m_model; }
    // The pool of row buttons (hidden ones included).
    size_t ButtonCount() const { return m_buttons.size(); }
    const CMyButtonEx& Button(size_t i) const { return *m_buttons[i]; }
    int SelectedRow() const { return m_selectedRow; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Paint();
    void DrawRow(HDC dc, const COnlinefileinfo& record, int entryIndex, const RECT& row);
    void UpdateScrollBar();
    void ScrollAndRedraw(int position);
    void OnVScroll(int code);
    void OnMouseWheel(int delta);
    void OnLeftButtonDown(LPARAM lp);
    void Notify(int code, int displayId);
    int IconOf(const COnlinefileinfo& record) const;
    void EnsureButtons();

    core::OsListModel m_model;
    const std::vector<COnlinefileinfo>* m_entries = nullptr;
    std::vector<uint8_t> m_iconOfEntry;  // by entry index
    std::vector<std::unique_ptr<CMyButtonEx>> m_buttons;
    fw::Font m_fonts[4];  // painting, title, description, details
    std::unique_ptr<Gdiplus::Image> m_icons[5];
    int m_selectedRow = -1;
    bool m_hasFocus = false;
};
