// CPage: a page of the main window. A borderless child dialog placed in the
// page area and shown one at a time; it paints its own background through
// an off-screen bitmap and shares the main window's key filter, so Escape
// and Enter never close anything.
//
// A page's runs tell it what happened through its mailbox: PostRunMessage
// (from any thread) posts kRunMessage, which the page's thread hands to
// OnRunMessage.
#pragma once
#include "base/worker.h"
#include "framework/dialog.h"
#include "framework/gdi_handle.h"

class CPage : public fw::Dialog {
public:
    // Templates of the pages: 451 x 177 or 309 x 177 dialog units.
    CPage(int templateId, COLORREF background, SIZE dialogUnits = {451, 177});

    // Creates the page window hidden, with the UI face at 9 points.
    bool CreatePage(HWND parent);
    COLORREF Background() const { return m_background; }

    bool PreTranslateMessage(MSG& msg) override;
    // `what`: kRunEnded, or a step of the download runner below it.
    void PostRunMessage(WPARAM what, LPARAM code = 0) const;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    virtual void OnRunMessage(WPARAM, LPARAM) {}
    void OnOK() override {}
    void OnCancel() override {}

private:
    COLORREF m_background;
    fw::Brush m_brush;
    fw::Font m_font;
};
