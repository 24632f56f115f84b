/*
 * Builds and runs the image writer's main window and its confirmation popup, and runs each write
 * or verify on a worker thread. Both window procedures find the WriterWindow through the pointer
 * stored at WM_NCCREATE. Clicks go through OnButton: Start opens the confirmation, whose OK calls
 * StartJob, while Verify calls StartJob directly. The worker runs RunWrite and posts status and
 * end messages carrying heap strings that the UI thread deletes; the only other state it reads is
 * request_, which is filled in before the thread starts. The script_ value selects simulated
 * behaviour: no devices, a missing button, an error box, a forced failure or a job that never
 * ends.
 */
#include "writer/writer_window.h"

#include "base/thread.h"
#include "core/writer_contract.h"

#include <commdlg.h>

namespace writer {

namespace cw = core::writer;

namespace {

// Each message hands over a heap string from the job thread, and OnJobStatus or OnJobEnd deletes
// it after use.
const UINT kStatusMessage = WM_APP + 1;  // lParam: a new std::wstring
const UINT kEndMessage = WM_APP + 2;     // wParam: success; lParam: a new std::wstring
// Timer for the delayed close after a successful write.
const UINT_PTR kCloseTimer = 1;
// Index i of both tables names the same button, and OnButton compares that index with the
// cw::kButton constants, so the order must match them.
const wchar_t* const kButtonTexts[cw::kButtons] = {L"浏览…", L"刷新设备", L"仅校验", L"开始写入", L"关于", L"退出"};
const int kButtonIds[cw::kButtons] = {101, 102, 103, 104, 105, 106};

// Null for messages that arrive before WM_NCCREATE has stored the pointer.
WriterWindow* Self(HWND window) { return reinterpret_cast<WriterWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }


}  // namespace

WriterWindow::WriterWindow(tools::ToolContext& context, std::wstring image, std::wstring script)
    : context_(context), image_(std::move(image)), script_(std::move(script)) {}

// Waits with no timeout because the worker dereferences this. StartJob closes earlier job handles,
// so only the newest one is still open here.
WriterWindow::~WriterWindow() {
    if (job_ != nullptr) {
        WaitForSingleObject(job_, INFINITE);
        CloseHandle(job_);
    }
    // Every child shares this one font, so it is freed only here.
    if (font_ != nullptr) DeleteObject(font_);
}

// Both classes share every field except the procedure and the name. RegisterClassExW fails, and so
// does Create, when either class is already registered in the process.
bool WriterWindow::Create(HINSTANCE instance) {
    WNDCLASSEXW main = {sizeof(main)};
    main.lpfnWndProc = MainProc;
    main.hInstance = instance;
    main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    main.lpszClassName = cw::kWindowClass;
    WNDCLASSEXW confirm = main;
    confirm.lpfnWndProc = ConfirmProc;
    confirm.lpszClassName = cw::kConfirmClass;
    if (!RegisterClassExW(&main) || !RegisterClassExW(&confirm)) return false;
    font_ = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Microsoft YaHei");
    // The title comes last: a program that finds the window by it finds
    // every control there already.
    main_ = CreateWindowExW(0, cw::kWindowClass, L"", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                            CW_USEDEFAULT, CW_USEDEFAULT, 520, 300, nullptr, nullptr, instance, this);
    // `this` went in as the creation parameter, and MainProc stores it at WM_NCCREATE.
    if (main_ == nullptr) return false;
    CreateControls();
    SetWindowTextW(main_, cw::kWindowTitle);
    ShowWindow(main_, SW_SHOWNORMAL);
    return true;
}

// No control ID is given here: buttons get theirs afterwards, and combos are recognised by their
// handle.
HWND WriterWindow::Child(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width, int height) {
    HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, main_, nullptr,
                                 nullptr, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return child;
}

// Statics, combo boxes and buttons each in the order the contract counts.
void WriterWindow::CreateControls() {
    // Index 1 holds the image path that Browse rewrites; the status line is the entry at
    // cw::kStaticStatus.
    statics_.push_back(Child(L"STATIC", L"映像文件：", 0, 16, 16, 80, 22));
    statics_.push_back(Child(L"STATIC", image_.c_str(), SS_PATHELLIPSIS, 100, 16, 300, 22));
    statics_.push_back(Child(L"STATIC", L"目标设备：", 0, 16, 52, 80, 22));
    statics_.push_back(Child(L"STATIC", L"就绪", 0, 16, 190, 480, 22));
    statics_.push_back(Child(L"STATIC", L"写入块大小：", 0, 16, 88, 84, 22));
    statics_.push_back(Child(L"STATIC", L"写入之后：", 0, 16, 124, 80, 22));
    statics_.push_back(Child(L"STATIC", L"进度显示：", 0, 262, 124, 76, 22));
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // The push order differs from the screen order: the first two sit on the y=122 row, then the
    // block combo at 86 and the device combo at 50.
    combos_.push_back(Child(L"COMBOBOX", L"", list, 100, 122, 150, 200));
    combos_.push_back(Child(L"COMBOBOX", L"", list, 340, 122, 150, 200));
    combos_.push_back(Child(L"COMBOBOX", L"", list, 100, 86, 120, 200));
    combos_.push_back(Child(L"COMBOBOX", L"", list, 100, 50, 150, 200));
    // StartJob reads index 1 of kComboCheck as megabyte progress, and OnJobEnd reads index 1 of
    // kComboHiding as closing after the write.
    for (const wchar_t* text : {L"写入后保留窗口", L"写入后关闭窗口"}) SendMessageW(combos_[cw::kComboHiding], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (const wchar_t* text : {L"进度按百分比", L"进度按已写 MB"}) SendMessageW(combos_[cw::kComboCheck], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (unsigned bytes : cw::BlockSizes()) {
        // For example, 4194304 shows "4 MB" and 524288 shows "512 KB". The list keeps BlockSizes
        // order, so StartJob maps a selection index straight back to a size.
        std::wstring text = bytes >= (1u << 20) ? std::to_wstring(bytes >> 20) + L" MB" : std::to_wstring(bytes >> 10) + L" KB";
        SendMessageW(combos_[cw::kComboBlock], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Defaults: close after writing, percentage progress, the first block size.
    SendMessageW(combos_[cw::kComboHiding], CB_SETCURSEL, 1, 0);
    SendMessageW(combos_[cw::kComboCheck], CB_SETCURSEL, 0, 0);
    SendMessageW(combos_[cw::kComboBlock], CB_SETCURSEL, 0, 0);
    FillDevices();
    // The "five-buttons" script leaves out the last button in the table, so buttons_ can be
    // shorter than cw::kButtons.
    int buttons = script_ == L"five-buttons" ? cw::kButtons - 1 : cw::kButtons;
    for (int i = 0; i < buttons; ++i) {
        // Buttons sit 80 px apart on one row. The ID lets OnCommand match LOWORD(wParam).
        HWND button = Child(L"BUTTON", kButtonTexts[i], BS_PUSHBUTTON | WS_TABSTOP, 16 + 80 * i, 226, 74, 28);
        SetWindowLongPtrW(button, GWLP_ID, kButtonIds[i]);
        buttons_.push_back(button);
    }
}

void WriterWindow::FillDevices() {
    HWND devices = combos_[cw::kComboDevice];
    SendMessageW(devices, CB_RESETCONTENT, 0, 0);
    // "no-device" leaves the list empty. CB_SETCURSEL 0 on an empty list selects nothing, so
    // ComboText returns "" for the device.
    if (script_ != L"no-device")
        for (const std::wstring& letter : WritableLetters(context_))
            SendMessageW(devices, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cw::DeviceText(letter).c_str()));
    SendMessageW(devices, CB_SETCURSEL, 0, 0);
}

std::wstring WriterWindow::ComboText(int combo) const {
    HWND box = combos_[static_cast<size_t>(combo)];
    LRESULT index = SendMessageW(box, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return L"";
    LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return L"";
    // One extra character leaves room for the terminator, which is then trimmed off. CB_ERR at
    // either step gives an empty text.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    return text;
}

void WriterWindow::Log(const std::wstring& event) const { tools::LogEvent(L"vwriter", event); }

void WriterWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(lParam);
    // Combos carry no ID, so they are matched by the handle in lParam, before the BN_CLICKED
    // filter drops their notifications.
    for (size_t i = 0; i < combos_.size(); ++i)
        if (from == combos_[i]) return OnComboNotice(static_cast<int>(i), HIWORD(wParam));
    if (HIWORD(wParam) != BN_CLICKED) return;
    // All cw::kButtons IDs are tried even when a button was never created; a missing button simply
    // never sends one.
    for (int i = 0; i < cw::kButtons; ++i)
        if (LOWORD(wParam) == kButtonIds[i]) return OnButton(i);
}

void WriterWindow::OnComboNotice(int combo, int code) {
    // Only the two selection codes are logged; other combo notices are ignored.
    const wchar_t* name = code == CBN_SELENDOK ? L"CBN_SELENDOK" : code == CBN_SELCHANGE ? L"CBN_SELCHANGE" : nullptr;
    if (name != nullptr) Log(std::wstring(name) + L" combo " + std::to_wstring(combo) + L": " + ComboText(combo));
}

void WriterWindow::OnButton(int button) {
    Log(L"click " + std::wstring(kButtonTexts[button]));
    // Close works even while a job runs; the destructor then waits for that thread.
    if (button == cw::kButtonClose) return (void)PostMessageW(main_, WM_CLOSE, 0, 0);
    // Everything else is ignored while busy_, so request_ is not rebuilt while the worker reads
    // it.
    if (busy_) return;
    if (button == cw::kButtonRefresh) return FillDevices();
    // After a failed job, Verify is both disabled and refused here through failed_.
    if (button == cw::kButtonCheck && !failed_) return StartJob(true);
    if (button == cw::kButtonStart) return ShowConfirmation();
    // About falls through to the Browse test, which is false for it.
    if (button == cw::kButtonAbout)
        MessageBoxW(main_, L"Vevore 映像写入器：把磁盘映像写入U盘并读回校验。", cw::kWindowTitle, MB_OK);
    if (button == cw::kButtonBrowse) {
        wchar_t path[MAX_PATH] = {};
        OPENFILENAMEW open = {sizeof(open)};
        open.hwndOwner = main_;
        open.lpstrFilter = L"磁盘映像 (*.img)\0*.img\0所有文件\0*.*\0";
        open.lpstrFile = path;
        open.nMaxFile = MAX_PATH;
        open.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        // A cancelled dialog leaves image_ and the shown path unchanged.
        if (GetOpenFileNameW(&open)) {
            image_ = path;
            SetWindowTextW(statics_[1], path);
        }
    }
}

void WriterWindow::ShowConfirmation() {
    // The "dialog" script shows an error box instead of the confirmation.
    if (script_ == L"dialog") {
        MessageBoxW(main_, L"无法打开设备。", L"错误", MB_OK | MB_ICONERROR);
        return;
    }
    // Only one confirmation window exists at a time.
    if (confirm_ != nullptr) return;
    confirm_ = CreateWindowExW(WS_EX_DLGMODALFRAME, cw::kConfirmClass, cw::kConfirmTitle, WS_POPUP | WS_CAPTION,
                               CW_USEDEFAULT, CW_USEDEFAULT, 380, 170, main_, nullptr, nullptr, this);
    auto add = [&](const wchar_t* cls, const std::wstring& text, int id, int x, int y, int w, int h) {
        HWND child = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE, x, y, w, h, confirm_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    };
    add(L"BUTTON", L"写入", IDOK, 180, 96, 80, 28);
    add(L"BUTTON", L"取消", IDCANCEL, 270, 96, 80, 28);
    // The warning names the device as its combo text shows it.
    add(L"STATIC", L"写入将清除 " + ComboText(cw::kComboDevice) + L" 上的全部数据。", 0, 16, 16, 340, 22);
    add(L"STATIC", L"确定继续吗？", 0, 16, 48, 340, 22);
    // Disabling the main window makes the popup modal; ConfirmProc enables it again.
    EnableWindow(main_, FALSE);
    // When the main window is hidden, the popup stays hidden too.
    ShowWindow(confirm_, IsWindowVisible(main_) ? SW_SHOWNORMAL : SW_HIDE);
}

void WriterWindow::StartJob(bool verifyOnly) {
    request_ = WriteRequest{image_, cw::LetterOfDeviceText(ComboText(cw::kComboDevice))};
    LRESULT block = SendMessageW(combos_[cw::kComboBlock], CB_GETCURSEL, 0, 0);
    // With no selection or an index out of range, the WriteRequest default of 4 MiB stays.
    if (block >= 0 && static_cast<size_t>(block) < cw::BlockSizes().size()) request_.blockBytes = cw::BlockSizes()[static_cast<size_t>(block)];
    request_.showMegabytes = SendMessageW(combos_[cw::kComboCheck], CB_GETCURSEL, 0, 0) == 1;
    request_.verifyOnly = verifyOnly;
    Log(std::wstring(verifyOnly ? L"verify " : L"write ") + request_.image + L" to " + request_.letter + L" in blocks of " +
        std::to_wstring(request_.blockBytes));
    // The handle of an earlier, finished job is closed here; only the newest is kept for the
    // destructor.
    if (job_ != nullptr) CloseHandle(job_);
    busy_ = true;
    SetWindowTextW(statics_[cw::kStaticStatus], verifyOnly ? L"正在校验 0%" : L"正在写入 0%");
    job_ = StartThread(JobThread, this);
    // If no thread starts, the job is ended at once with a heap string, which OnJobEnd deletes
    // just as it does for the end message.
    if (job_ == nullptr) OnJobEnd(false, new std::wstring(L"无法启动写入"));
}

unsigned __stdcall WriterWindow::JobThread(void* self) {
    auto& window = *static_cast<WriterWindow*>(self);
    // "hang" never posts the end message, so busy_ stays true and only Close still responds.
    if (window.script_ == L"hang") {
        for (;;) Sleep(1000);
    }
    std::wstring error = L"模拟的写入错误";
    // "fail" skips RunWrite and reports the preset text. When a real write fails, RunWrite
    // replaces that text; on success the text is unused.
    bool ok = window.script_ != L"fail" &&
              RunWrite(window.context_, window.request_, [&](const std::wstring& text) {
                  PostMessageW(window.main_, kStatusMessage, 0, reinterpret_cast<LPARAM>(new std::wstring(text)));
              }, error);
    // wParam carries the result as 0 or 1.
    PostMessageW(window.main_, kEndMessage, ok, reinterpret_cast<LPARAM>(new std::wstring(error)));
    return 0;
}

void WriterWindow::OnJobStatus(std::wstring* text) {
    SetWindowTextW(statics_[cw::kStaticStatus], text->c_str());
    delete text;
}

void WriterWindow::OnJobEnd(bool ok, std::wstring* error) {
    busy_ = false;
    failed_ = !ok;
    std::wstring status = ok ? std::wstring(cw::kReadyText) : cw::kFailedPrefix + *error;
    delete error;
    Log(L"status " + status);
    SetWindowTextW(statics_[cw::kStaticStatus], status.c_str());
    // The size check covers the shorter button row of "five-buttons".
    if (!ok && buttons_.size() > static_cast<size_t>(cw::kButtonCheck)) EnableWindow(buttons_[cw::kButtonCheck], FALSE);
    // The window closes by itself, 3 s later, only after a successful real write with index 1
    // chosen in kComboHiding.
    if (ok && !request_.verifyOnly && SendMessageW(combos_[cw::kComboHiding], CB_GETCURSEL, 0, 0) == 1)
        SetTimer(main_, kCloseTimer, 3000, nullptr);
}

int WriterWindow::Run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Only the last job decides the exit code: a later success clears an earlier failure.
    return failed_ ? core::tools::kExitIo : core::tools::kExitOk;
}

LRESULT CALLBACK WriterWindow::MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the pointer given to CreateWindowExW, and it is stored for Self.
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    WriterWindow* self = Self(window);
    switch (message) {
    case WM_COMMAND: self->OnCommand(wParam, lParam); return 0;
    case kStatusMessage: self->OnJobStatus(reinterpret_cast<std::wstring*>(lParam)); return 0;
    case kEndMessage: self->OnJobEnd(wParam != 0, reinterpret_cast<std::wstring*>(lParam)); return 0;
    // The timer is killed so that it closes the window only once.
    case WM_TIMER: KillTimer(window, kCloseTimer); PostMessageW(window, WM_CLOSE, 0, 0); return 0;
    case WM_CLOSE:
        self->Log(L"close");
        DestroyWindow(window);
        return 0;
    // PostQuitMessage ends the loop in Run.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK WriterWindow::ConfirmProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    WriterWindow* self = Self(window);
    // The main window is enabled before the popup is destroyed, so activation can return to it.
    // confirm_ is cleared before StartJob, so a later Start can open a new confirmation.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        bool confirmed = LOWORD(wParam) == IDOK;
        self->Log(confirmed ? L"confirm 写入" : L"confirm 取消");
        EnableWindow(self->main_, TRUE);
        DestroyWindow(window);
        self->confirm_ = nullptr;
        if (confirmed) self->StartJob(false);
        return 0;
    }
    // The close box is handled as a click on Cancel.
    if (message == WM_CLOSE) return SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace writer
