// Dialog: a window built from an empty in-memory dialog template. All of
// its controls are created in code in OnInitDialog. It runs either modally,
// in a message loop of its own on the calling thread (which may be a worker
// thread), or modeless, as a page inside another window.
//
// The modal loop offers every message to the PreTranslateMessage of the
// target window and of each of its parents first, then to the dialog
// manager (tab and arrow keys), then dispatches it.
//
//   class CAboutDlg : public fw::Dialog {
//   public:
//       CAboutDlg() : Dialog(200, WS_POPUP | WS_CAPTION, 0, {200, 100}) {}
//   protected:
//       bool OnInitDialog() override { ...create controls...; return true; }
//   };
//   CAboutDlg dlg;
//   INT_PTR result = dlg.RunModal(owner);
#pragma once
#include "framework/window.h"

namespace fw {

class Dialog : public Window {
public:
    // templateId names the dialog (pages report it in their messages); the
    // size is in dialog units and is usually replaced in OnInitDialog.
    Dialog(int templateId, DWORD style, DWORD exStyle, SIZE dialogUnits);
    ~Dialog() override;

    int TemplateId() const { return templateId_; }

    // Runs the dialog modally; the result given to EndDialog, or -1 when the
    // window could not be created. The owner (made top-level) is disabled
    // while the dialog runs.
    INT_PTR RunModal(HWND parent);
    // Creates the dialog without showing it (unless its style is visible).
    bool CreateModeless(HWND parent);
    // Ends a modal run with the result; destroys a modeless dialog.
    void EndDialog(INT_PTR result);
    bool IsModal() const { return modal_; }
    // The font given with WM_SETFONT (not owned); WM_GETFONT answers it.
    HFONT DialogFont() const { return font_; }

    bool PreTranslateMessage(MSG& msg) override;

protected:
    // Create the controls here. True lets the system set the focus.
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnFinalMessage() override;
    // Sizes the dialog and centres it over its owner, or in the work area
    // when the owner is hidden or minimised.
    void CentreOnOwner(int width, int height);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND CreateFromTemplate(HWND parent);
    bool RoutePreTranslate(MSG& msg);

    int templateId_;
    DWORD style_;
    DWORD exStyle_;
    SIZE units_;
    bool modal_ = false;
    bool ended_ = false;
    INT_PTR result_ = -1;
    HFONT font_ = nullptr;
};

}  // namespace fw
