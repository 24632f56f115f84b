// The selection page with a catalogue of 2,000 images: the time to fill the
// list and show a category (painted), the time to switch categories, and
// the windows and GDI objects the page holds, for 20 and for 2,000 entries.
// Run: bench/run selection_list_bench (from the build folder, where skin.zip
// is; under Xvfb when there is no display). Wine reports no USER or GDI
// object counts (always 0), so there the page's child windows are the figure.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/gdiplus_session.h"
#include "pages/online/selection_page.h"
#include "platform/simulated/simulated_system.h"
#include "app/vevore_app.h"

namespace {

// The category bit an entry gets in turn, chosen by index % 4.
const uint8_t kBits[4] = {0x10, 0x08, 0x04, 0x02};

void MakeCatalogue(size_t count) {
    theApp.m_entryList.clear();
    const wchar_t* icons[5] = {L"win", L"xp", L"win7", L"win81", L"win10"};
    for (size_t i = 0; i < count; ++i) {
        COnlinefileinfo record;
        record.displayName = L"Windows 10 专业版 64位 第 " + std::to_wstring(i) + L" 版";
        record.description = L"纯净安装，集成常用驱动与运行库，适合大多数电脑。";
        record.bootImageId = L"x64";
        record.detailText = L"4.6 GB";
        record.label = L"22H2";
        record.iconKind = icons[i % 5];
        // Every third entry also gets 0x10, so i = 3 gives 0x02 | 0x10 = 0x12, while i = 0 stays
        // 0x10 because that bit is already set.
        record.categoryFlags = static_cast<uint8_t>(kBits[i % 4] | (i % 3 == 0 ? 0x10 : 0));
        theApp.m_entryList.push_back(record);
    }
}

// Reads skin.zip from the current folder into a block 16 bytes larger than the file, and attaches
// it to the app's skin archive only after a full read.
bool OpenSkin() {
    HANDLE file = CreateFileW(L"skin.zip", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(file, nullptr), read = 0;
    auto* bytes = static_cast<uint8_t*>(std::malloc(size + 16));
    bool ok = bytes && ReadFile(file, bytes, size, &read, nullptr) && read == size;
    CloseHandle(file);
    if (ok) theApp.m_skinArchive.Attach(bytes, static_cast<int32_t>(size), 0);
    return ok;
}

// Drains the queue without blocking, so pending layout and paint messages are handled outside the
// timed spans.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The EnumChildWindows callback adds one to the int behind count; returning TRUE keeps the
// enumeration going over every descendant.
BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy, so sorting leaves the caller's vector alone; with 15 values it picks index 7, the
// true median.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Objects {
    DWORD user, gdi;
};
// The USER and GDI objects this process holds; the header notes that under Wine both read 0.
Objects Count() {
    return {GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)};
}

void Measure(size_t entries, HWND host) {
    MakeCatalogue(entries);
    // Counted before the page exists, so the difference below includes everything the page
    // creates.
    Objects before = Count();
    COsSelectDlg page;
    if (!page.CreatePage(host)) {
        std::printf("%5zu entries: the page could not be created (error %lu)\n", entries, GetLastError());
        return;
    }
    SetWindowPos(page.Handle(), nullptr, 0, 0, 800, 460, SWP_NOZORDER | SWP_SHOWWINDOW);
    Pump();
    std::vector<double> fills, switches;
    for (int run = 0; run < 15; ++run) {
        auto start = std::chrono::steady_clock::now();
        page.FillFromCatalog();
        // UpdateWindow paints at once, so the painting falls inside the fill time.
        UpdateWindow(page.Handle());
        fills.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        // run % 3 cycles through the three command ids after kCategoryZId, sending each as a
        // button click.
        SendMessageW(page.Handle(), WM_COMMAND, MAKEWPARAM(COsSelectDlg::kCategoryZId + 1 + run % 3, BN_CLICKED), 0);
        UpdateWindow(page.List().Handle());
        switches.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        Pump();
    }
    // Scrolled to the end and back, the pool of row buttons stays the same.
    for (int i = 0; i < 200; ++i) SendMessageW(page.List().Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    Pump();
    Objects after = Count();
    int windows = 0;
    EnumChildWindows(page.Handle(), CountWindow, reinterpret_cast<LPARAM>(&windows));
    // windows + 1 adds the page itself, since EnumChildWindows counts only its descendants.
    std::printf("%5zu entries: fill + show category %.1f ms (median of 15, max %.1f), switch category %.1f ms; "
                "rows listed %zu; windows of the page %d (row buttons %zu); USER objects +%ld, GDI objects +%ld\n",
                entries, Median(fills), *std::max_element(fills.begin(), fills.end()), Median(switches),
                page.List().Model().RowCount(), windows + 1, page.List().ButtonCount(),
                static_cast<long>(after.user) - static_cast<long>(before.user),
                static_cast<long>(after.gdi) - static_cast<long>(before.gdi));
    // Destroying the page before the next size means that size's object count starts without this
    // page.
    DestroyWindow(page.Handle());
}

}  // namespace

int main() {
    // Static, so the installed system outlives every page that may reach it through the platform.
    static platform::SimulatedSystem system;
    platform::Platform current;
    current.system = &system;
    platform::Install(current);
    // GDI+ starts before the skin is loaded and any page is created; the token stops it at the
    // end.
    ULONG_PTR token = fw::StartGdiplus();
    if (!OpenSkin()) std::printf("(skin.zip not found: rows without icons)\n");
    WNDCLASSW type = {};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"SelectionBenchHost";
    RegisterClassW(&type);
    HWND host = CreateWindowExW(0, type.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800,
                                460, nullptr, nullptr, type.hInstance, nullptr);
    // Each call builds its own catalogue of the given size and creates a fresh page in the same
    // host window.
    Measure(20, host);
    Measure(2000, host);
    Measure(20000, host);
    DestroyWindow(host);
    fw::StopGdiplus(token);
    return 0;
}
