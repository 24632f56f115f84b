/*
 * Loads an animation and two optional stills through the skin loader and plays the animation with
 * a one-shot window timer. Start and Stop send private messages so that DoStart and DoStop run on
 * the window's thread. Each timer tick shows the queued frame, rearms the timer with that frame's
 * own delay and queues the next frame, wrapping to 0. DrawItem stretches whichever picture
 * ShownImage picks over the control.
 */
#include "controls/gif_control.h"

#include <cstring>

#include "resources/skin_loader.h"

namespace {

constexpr PROPID kFrameDelayTag = 0x5100;

Gdiplus::Image* LoadNamed(const wchar_t* name) {
    // A null or empty name loads nothing.
    return name && *name ? LoadSkinImage(name) : nullptr;
}

}  // namespace

CGIFControl::CGIFControl() = default;

CGIFControl::~CGIFControl() {
    if (Handle()) KillTimer(Handle(), kFrameTimer);
}

bool CGIFControl::Create(DWORD style, const RECT& rect, HWND parent, int id) {
    return CreateControl(L"Static", L"", style | SS_OWNERDRAW, rect, parent, id);
}

void CGIFControl::OnAttached() { SetOwnerDrawnStyle(SS_TYPEMASK, SS_OWNERDRAW); }

bool CGIFControl::Load(const wchar_t* animation, const wchar_t* still1, const wchar_t* still2) {
    m_animation.reset(LoadNamed(animation));
    m_still1.reset(LoadNamed(still1));
    m_still2.reset(LoadNamed(still2));
    m_dimensions.clear();
    m_delays.clear();
    m_frameCount = 0;
    // Without the animation Load fails, though any stills that were named stay loaded.
    if (!m_animation) return false;
    UINT count = m_animation->GetFrameDimensionsCount();
    m_dimensions.resize(count);
    if (count) m_animation->GetFrameDimensionsList(m_dimensions.data(), count);
    // No frame dimension counts as one frame, and a zero count is raised to 1, so the modulo in
    // OnFrameTimer never divides by zero.
    m_frameCount = count ? m_animation->GetFrameCount(&m_dimensions[0]) : 1;
    if (m_frameCount == 0) m_frameCount = 1;
    m_delays.assign(m_frameCount, 0);
    UINT size = m_animation->GetPropertyItemSize(kFrameDelayTag);
    if (size >= sizeof(Gdiplus::PropertyItem)) {
        std::vector<unsigned char> buffer(size);
        auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
        if (m_animation->GetPropertyItem(kFrameDelayTag, size, item) == Gdiplus::Ok && item->value) {
            // Reads only as many delays as both the property holds and frames exist. Each LONG is
            // copied byte by byte, so no alignment is assumed, and negative delays become 0.
            UINT values = item->length / sizeof(LONG);
            for (UINT i = 0; i < values && i < m_frameCount; ++i) {
                LONG delay = 0;
                std::memcpy(&delay, static_cast<unsigned char*>(item->value) + i * sizeof(LONG), sizeof(LONG));
                m_delays[i] = delay > 0 ? static_cast<UINT>(delay) : 0;
            }
        }
    }
    return true;
}

UINT CGIFControl::FrameDelayMs(UINT frame) const {
    // Delays are in hundredths of a second, so a stored 5 gives 50 ms; a 0 delay or a frame past
    // the list gives 70 ms.
    UINT delay = frame < m_delays.size() ? m_delays[frame] * 10 : 0;
    return delay ? delay : 70;
}

void CGIFControl::SelectFrame(UINT frame) {
    if (!m_animation || m_dimensions.empty()) return;
    m_animation->SelectActiveFrame(&m_dimensions[0], frame);
    m_currentFrame = frame;
}

void CGIFControl::Start() {
    if (Handle()) Send(kStartMessage);
}

void CGIFControl::Stop() {
    if (Handle()) Send(kStopMessage);
}

void CGIFControl::DoStart() {
    if (m_running) return;
    m_shown = 0;
    SelectFrame(0);
    // The timer runs for frame 0's delay first and is rearmed per frame afterwards, because each
    // frame has its own delay.
    SetTimer(Handle(), kFrameTimer, FrameDelayMs(0), nullptr);
    m_nextFrame = m_frameCount > 1 ? 1 : 0;
    Invalidate(false);
    m_running = true;
}

void CGIFControl::DoStop() {
    KillTimer(Handle(), kFrameTimer);
    m_running = false;
    m_shown = 0;
    SelectFrame(0);
    m_nextFrame = 0;
    Invalidate(false);
}

void CGIFControl::OnFrameTimer() {
    // Killed first and set again below with the new frame's delay; a tick that arrives after Stop
    // ends here.
    KillTimer(Handle(), kFrameTimer);
    if (!m_running) return;
    UINT frame = m_nextFrame;
    SelectFrame(frame);
    SetTimer(Handle(), kFrameTimer, FrameDelayMs(frame), nullptr);
    // Example with 3 frames: after frame 2 the next frame is 0.
    m_nextFrame = m_frameCount ? (frame + 1) % m_frameCount : 0;
    Invalidate(false);
}

void CGIFControl::ShowPicture(int picture) {
    m_shown = picture;
    Invalidate(false);
}

Gdiplus::Image* CGIFControl::ShownImage() const {
    if (m_shown == 1 && m_still1) return m_still1.get();
    if (m_shown == 2 && m_still2) return m_still2.get();
    return m_animation.get();
}

LRESULT CGIFControl::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kStartMessage:
        DoStart();
        return 0;
    case kStopMessage:
        DoStop();
        return 0;
    case WM_TIMER:
        if (wp == kFrameTimer) {
            OnFrameTimer();
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    default:
        break;
    }
    return DefaultHandling(msg, wp, lp);
}

void CGIFControl::DrawItem(const DRAWITEMSTRUCT& item) {
    fw::DrawImageStretched(item.hDC, ShownImage(), item.rcItem);
}
