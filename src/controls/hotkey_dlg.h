// Chotkey: the help dialog of the USB maker listing the keys that open the
// boot menu, one picture per kind of computer, chosen by three tabs.
#pragma once
#include "controls/pic_static_ctrl.h"
#include "controls/skin_button.h"
#include "framework/dialog.h"

class Chotkey : public fw::Dialog {
public:
    static constexpr int kTemplateId = 149;
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 420;

    Chotkey();
    // 1..3
    int ShownPicture() const { return m_shown; }
    bool IsPictureVisible(int picture) const;

protected:
    bool OnInitDialog() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void ShowPicture(int picture);

    CxSkinButton m_tabs[3];
    CxSkinButton m_close;
    CPicStaticCtrl m_header;
    CPicStaticCtrl m_pictures[3];
    int m_shown = 1;
};
