// CPicStaticCtrl: a static that draws an encoded picture (PNG, JPEG, GIF)
// held in memory, stretched over the control.
#pragma once
#include <windows.h>

#include "framework/window.h"

struct IStream;

class CPicStaticCtrl : public fw::OwnerDrawnWindow {
public:
    ~CPicStaticCtrl() override;
    bool Create(DWORD style, const RECT& rect, HWND parent, int id = -1);
    // Keeps a copy of the bytes; false when the memory stream failed.
    bool LoadFromMemory(const void* bytes, DWORD size);
    bool HasImage() const { return m_hasImage; }

protected:
    void OnAttached() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    void Release();

    IStream* m_stream = nullptr;
    bool m_hasImage = false;
};
