// CGIFControl: an animated GIF from the skin archive, with up to two still
// pictures that can be shown instead. Start and Stop may be called from any
// thread; the animation runs on the control's own thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/gdiplus_session.h"
#include "framework/window.h"

class CGIFControl : public fw::OwnerDrawnWindow {
public:
    static constexpr UINT_PTR kFrameTimer = 1;

    CGIFControl();
    ~CGIFControl() override;

    bool Create(DWORD style, const RECT& rect, HWND parent, int id = -1);
    // Skin-archive entries; the stills are loaded only when named.
    bool Load(const wchar_t* animation, const wchar_t* still1, const wchar_t* still2);
    void Start();
    void Stop();
    // 0 the animation, 1 the first still, 2 the second still.
    void ShowPicture(int picture);

    bool IsRunning() const { return m_running; }
    UINT FrameCount() const { return m_frameCount; }
    UINT CurrentFrame() const { return m_currentFrame; }
    UINT NextFrame() const { return m_nextFrame; }
    // Milliseconds the given frame stays on screen (70 when it has no delay).
    UINT FrameDelayMs(UINT frame) const;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnAttached() override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    // Start and Stop run on the window's thread through these.
    static constexpr UINT kStartMessage = WM_APP + 0x51;
    static constexpr UINT kStopMessage = WM_APP + 0x52;

    void DoStart();
    void DoStop();
    void OnFrameTimer();
    void SelectFrame(UINT frame);
    Gdiplus::Image* ShownImage() const;

    std::unique_ptr<Gdiplus::Image> m_animation;
    std::unique_ptr<Gdiplus::Image> m_still1;
    std::unique_ptr<Gdiplus::Image> m_still2;
    std::vector<GUID> m_dimensions;
    UINT m_frameCount = 0;
    std::vector<UINT> m_delays;  // hundredths of a second per frame
    UINT m_currentFrame = 0;
    UINT m_nextFrame = 0;
    bool m_running = false;
    int m_shown = 0;
};
