/*
 * Keeps an encoded picture in a COM memory stream and decodes it with GDI+ on every owner-draw
 * call, stretching it over the item rectangle. Release drops the stream and the flag; it runs
 * before each load and on destruction, so at most one picture is held.
 */
#include "controls/pic_static_ctrl.h"

#include <objidl.h>
#include <gdiplus.h>

#include <memory>

#include "framework/gdiplus_session.h"

CPicStaticCtrl::~CPicStaticCtrl() { Release(); }

bool CPicStaticCtrl::Create(DWORD style, const RECT& rect, HWND parent, int id) {
    return CreateControl(L"Static", L"", style | SS_OWNERDRAW, rect, parent, id);
}

// Makes a static attached after its creation owner-drawn as well.
void CPicStaticCtrl::OnAttached() { SetOwnerDrawnStyle(SS_TYPEMASK, SS_OWNERDRAW); }

void CPicStaticCtrl::Release() {
    if (m_stream) m_stream->Release();
    m_stream = nullptr;
    m_hasImage = false;
}

bool CPicStaticCtrl::LoadFromMemory(const void* bytes, DWORD size) {
    Release();
    if (!bytes || size == 0) return false;
    // A null HGLOBAL with TRUE makes the stream allocate its own memory and free it on its final
    // release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &m_stream))) {
        m_stream = nullptr;
        return false;
    }
    ULONG written = 0;
    if (FAILED(m_stream->Write(bytes, size, &written)) || written != size) {
        OutputDebugStringW(L"CPicStaticCtrl: picture bytes could not be stored\n");
        Release();
        return false;
    }
    m_hasImage = true;
    // Redraws at once so the new picture appears without waiting for the next paint.
    if (Handle()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return true;
}

void CPicStaticCtrl::DrawItem(const DRAWITEMSTRUCT& item) {
    if (!m_hasImage || !m_stream) return;
    LARGE_INTEGER start = {};
    // Write left the position at the end and each decode moves it, so every draw rewinds first.
    m_stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromStream(m_stream));
    if (!image || image->GetLastStatus() != Gdiplus::Ok) return;
    fw::DrawImageStretched(item.hDC, image.get(), item.rcItem);
}

LRESULT CPicStaticCtrl::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // While a picture covers the control its background is not erased.
    if (msg == WM_ERASEBKGND && m_hasImage) return 1;
    return DefaultHandling(msg, wp, lp);
}
