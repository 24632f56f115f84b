// CUsbMaker's stick test: our stick check program, started visible for the
// chosen stick; the page knows it runs from the click until its window is
// closed, and starts no disk job meanwhile.
#include "pages/usb/usb_maker_page.h"

#include "app/vevore_app.h"
#include "base/process_runner.h"
#include "base/text_store.h"
#include "controls/my_message_box.h"
#include "online/download_texts.h"

namespace {

constexpr UINT kTestPollMs = 500;

}  // namespace

void CUsbMaker::OnStickTest(int variant) {
    if (testRunning) return;
    testRunning = true;
    testVariant = variant;
    const int line = m_stickList.Selection();
    const std::wstring path = line < 0 ? std::wstring() : m_stickList.LineString(line);
    const int disk = path.empty() ? -1 : m_scanner.FindDiskNumber(path);
    if (disk < 0) {
        testRunning = false;
        ShowMessageBox(GetText(lit::kUsbNoStick), MB_ICONERROR, 1, 10);
        return;
    }
    const std::wstring program = theApp.m_workDir + L"\\" + GetText(lit::kUsbTestTool);
    const char* arguments = variant == 1 ? lit::kUsbTestFullArguments : lit::kUsbTestQuickArguments;
    m_test = StartWindowProgram(program, FillPattern(arguments, disk));
    if (!m_test.Started()) {
        testRunning = false;
        ShowMessageBox(GetText(lit::kUsbTestStartFailed), MB_ICONERROR, 0, 0);
        return;
    }
    SetTimer(Handle(), kTestTimerId, kTestPollMs, nullptr);
}

void CUsbMaker::OnTestTimer() {
    if (m_test.Started() && m_test.Wait(0) == kRunTimedOut) return;
    KillTimer(Handle(), kTestTimerId);
    m_test = ChildProcess();
    testRunning = false;
}

bool CUsbMaker::RefusedWhileTesting() const {
    if (!testRunning) return false;
    ShowMessageBox(GetText(lit::kUsbTestRunning), MB_ICONWARNING, 0, 0);
    return true;
}
