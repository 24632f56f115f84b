// Test entry: the simulated platform, GDI+, the common controls and the
// build's skin, as the program sets them up before its first window.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "framework/gdiplus_session.h"
#include "gui_support.h"
#include "platform/platform.h"
#include "platform/simulated/simulated_system.h"
#include "app/vevore_app.h"

int wmain(int argc, wchar_t** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    static platform::SimulatedSystem system;
    platform::Platform current;
    current.system = &system;
    platform::Install(current);
    ULONG_PTR token = fw::StartGdiplus();
    INITCOMMONCONTROLSEX controls = {sizeof(controls), 0xFF};
    InitCommonControlsEx(&controls);
    guitest::OpenSkinArchive(guitest::SkinArchivePath());
    int result = RUN_ALL_TESTS();
    fw::StopGdiplus(token);
    return result;
}
