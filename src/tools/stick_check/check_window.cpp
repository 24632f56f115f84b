/*
 * Shows a stick check running in a window. Create builds the controls, shows the window and starts
 * a reader thread. That thread runs a StickExamination and talks back only by posting messages,
 * each carrying objects made with new, which Proc hands to OnProgress or OnReport to use and
 * delete on the UI thread. OnReport fills the list, logs every finding and the verdict, and sets
 * done_ and fault_. Those two flags colour the verdict through OnColour and choose Run's exit
 * code, and the destructor waits for the thread before freeing anything.
 */
#include "stick_check/check_window.h"

#include "base/thread.h"
#include "stick_check/stick_examination.h"

#include <commctrl.h>

namespace check {

namespace {

namespace sc = core::stickcheck;

// Both messages are posted by the reader thread; their handlers own the objects and delete them.
const UINT kProgressMessage = WM_APP + 1;  // lParam: a new std::wstring
const UINT kReportMessage = WM_APP + 2;    // wParam: a new Report, lParam: a new std::wstring (title)
const COLORREF kGood = RGB(0x1B, 0x7F, 0x3A);
const COLORREF kBad = RGB(0xC6, 0x28, 0x28);
const COLORREF kBusy = RGB(0x33, 0x33, 0x33);

// The result-column text for each level; the final return covers a value outside the three cases.
const wchar_t* LevelText(sc::Level level) {
    switch (level) {
    case sc::Level::kOk: return L"正常";
    case sc::Level::kNote: return L"提示";
    case sc::Level::kFault: return L"故障";
    }
    return L"";
}

const wchar_t* LevelWord(sc::Level level) {
    return level == sc::Level::kOk ? L"ok" : level == sc::Level::kNote ? L"note" : L"fault";
}

// Null until Proc stores the object at WM_NCCREATE.
CheckWindow* Self(HWND window) { return reinterpret_cast<CheckWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

}  // namespace

CheckWindow::CheckWindow(tools::ToolContext& context, const sc::Command& command) : context_(context), command_(command) {}

// The reader thread works on context_, command_ and the window handle of this object, so it is
// waited for before anything is freed.
CheckWindow::~CheckWindow() {
    if (reader_ != nullptr) {
        WaitForSingleObject(reader_, INFINITE);
        CloseHandle(reader_);
    }
    if (font_ != nullptr) DeleteObject(font_);
    if (bold_ != nullptr) DeleteObject(bold_);
}

bool CheckWindow::Create(HINSTANCE instance) {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW type = {sizeof(type)};
    type.lpfnWndProc = Proc;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kWindowClass;
    // A second Create in the same process fails here, as the class is already registered.
    if (!RegisterClassExW(&type)) return false;
    font_ = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Microsoft YaHei");
    bold_ = CreateFontW(-17, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Microsoft YaHei");
    const std::wstring title = L"Vevore U盘测试 - 磁盘 " + std::to_wstring(command_.disk) +
                               (command_.full ? L"（完整测试）" : L"（快速测试）");
    // The client area wanted, 720 by 470, is grown by AdjustWindowRect to the outer size this
    // style needs.
    RECT frame = {0, 0, 720, 470};
    AdjustWindowRect(&frame, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
    window_ = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                              CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                              nullptr, instance, this);
    if (window_ == nullptr) return false;
    CreateControls();
    ShowWindow(window_, SW_SHOWNORMAL);
    // Started only after the controls exist, since the first progress message writes into
    // verdict_.
    reader_ = StartThread(ReadThread, this);
    return reader_ != nullptr;
}

HWND CheckWindow::Child(const wchar_t* className, const wchar_t* text, DWORD style, int id, RECT rect, HFONT font) {
    HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // The fonts stay owned by this object and are deleted in its destructor.
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

void CheckWindow::CreateControls() {
    header_ = Child(L"STATIC", L"正在打开U盘……", SS_LEFT | SS_ENDELLIPSIS, kHeaderId, {16, 14, 704, 36}, font_);
    list_ = Child(WC_LISTVIEWW, L"", LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, kListId,
                  {16, 44, 704, 352}, font_);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const struct {
        const wchar_t* title;
        int width;
    } columns[] = {{L"项目", 110}, {L"结果", 56}, {L"检查到的内容", 518}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(columns[i].title);
        column.cx = columns[i].width;
        ListView_InsertColumn(list_, i, &column);
    }
    verdict_ = Child(L"STATIC", L"正在检查U盘，请稍候……", SS_LEFT, kVerdictId, {16, 364, 704, 410}, bold_);
    Child(L"BUTTON", L"关闭", BS_PUSHBUTTON | WS_TABSTOP, kCloseId, {604, 422, 704, 454}, font_);
}

unsigned __stdcall CheckWindow::ReadThread(void* self) {
    auto& window = *static_cast<CheckWindow*>(self);
    StickExamination examination(window.context_, window.command_);
    // The handle is copied so the lambda needs only it; PostMessageW never waits on the UI thread.
    HWND target = window.window_;
    sc::Report report = examination.Run([target](const std::wstring& text) {
        PostMessageW(target, kProgressMessage, 0, reinterpret_cast<LPARAM>(new std::wstring(text)));
    });
    // The report is copied to the heap; OnReport deletes it and the title.
    PostMessageW(target, kReportMessage, reinterpret_cast<WPARAM>(new sc::Report(report)),
                 reinterpret_cast<LPARAM>(new std::wstring(examination.Title())));
    return 0;
}

void CheckWindow::OnProgress(std::wstring* text) {
    // Progress arriving after the report is dropped so it cannot overwrite the verdict, but the
    // text is still freed.
    if (!done_) SetWindowTextW(verdict_, text->c_str());
    delete text;
}

void CheckWindow::OnReport(sc::Report* report, std::wstring* title) {
    SetWindowTextW(header_, (L"检查的U盘：" + *title).c_str());
    int row = 0;
    for (const sc::Finding& finding : report->Findings()) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        // Each finding takes the next row: the insert sets its item column, then result and detail
        // go into columns 1 and 2 of the same row.
        item.iItem = row;
        item.pszText = const_cast<wchar_t*>(finding.item.c_str());
        ListView_InsertItem(list_, &item);
        ListView_SetItemText(list_, row, 1, const_cast<wchar_t*>(LevelText(finding.level)));
        ListView_SetItemText(list_, row, 2, const_cast<wchar_t*>(finding.detail.c_str()));
        tools::LogEvent(L"vcheck", std::wstring(LevelWord(finding.level)) + L" " + finding.item + L"：" + finding.detail);
        ++row;
    }
    fault_ = report->HasFault();
    done_ = true;
    SetWindowTextW(verdict_, report->Verdict().c_str());
    tools::LogEvent(L"vcheck", report->Verdict());
    // The repaint makes WM_CTLCOLORSTATIC ask again, so the verdict turns green or red now that
    // done_ is set.
    InvalidateRect(verdict_, nullptr, TRUE);
    delete report;
    delete title;
}

LRESULT CheckWindow::OnColour(HDC dc, HWND control) {
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // Every static text is dark grey until the report is in; afterwards only the verdict changes,
    // red on a fault and green otherwise.
    SetTextColor(dc, control != verdict_ || !done_ ? kBusy : fault_ ? kBad : kGood);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

int CheckWindow::Run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Lets Tab move between controls and Esc arrive as IDCANCEL, which WM_COMMAND treats as
        // Close.
        if (IsDialogMessageW(window_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Closing before the report arrives counts as a failure, like any fault.
    return fault_ || !done_ ? core::tools::kExitLayout : core::tools::kExitOk;
}

LRESULT CALLBACK CheckWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The this pointer passed to CreateWindowExW is stored before any later message calls Self.
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    CheckWindow* self = Self(window);
    switch (message) {
    case kProgressMessage: self->OnProgress(reinterpret_cast<std::wstring*>(lParam)); return 0;
    case kReportMessage:
        self->OnReport(reinterpret_cast<sc::Report*>(wParam), reinterpret_cast<std::wstring*>(lParam));
        return 0;
    case WM_CTLCOLORSTATIC: return self->OnColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND:
        if (LOWORD(wParam) == kCloseId || LOWORD(wParam) == IDCANCEL) PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace check
