/*
 * Supplies the GUI tests with helpers built on Win32 and GDI+: host paths from the build turned
 * into Z: paths, folder staging for the simulator, a message pump with a polling wait, dialog
 * lookup by thread or process, and screen capture to PNG. WaitUntil drives Pump. FindTitled,
 * WaitForExit and the tests' own waits all poll through WaitUntil, so the calling thread keeps
 * dispatching its messages while it waits. Dialog lookup runs EnumWindows with a DialogSearch that
 * CollectDialog fills. OpenSkinArchive hands its buffer to the application's skin archive, which
 * keeps it.
 */
#include "gui_support.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <cstdlib>
#include <memory>

#include "base/file_utils.h"
#include "app/vevore_app.h"

namespace guitest {

namespace {

// Finds the CLSID of the GDI+ PNG encoder, so GDI+ must already be started. The encoder list is a
// variable-sized block, so its byte size is asked for first and the ImageCodecInfo array is laid
// over a buffer of that size. It returns false when a query fails, the list is empty or no entry
// has the image/png MIME type, and clsid is then left untouched.
bool PngEncoder(CLSID& clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<unsigned char> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

// Search state passed through the LPARAM of EnumWindows. id is compared with the window's process
// id when byProcess is set and with its thread id otherwise; matches are appended to found.
struct DialogSearch {
    DWORD id;
    bool byProcess;
    std::vector<HWND> found;
};

// Always returns TRUE, so every top-level window is visited. A window is kept only when it belongs
// to the wanted thread or process, is visible and has the standard dialog class #32770.
BOOL CALLBACK CollectDialog(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<DialogSearch*>(context);
    DWORD pid = 0;
    DWORD tid = GetWindowThreadProcessId(hwnd, &pid);
    if ((search->byProcess ? pid : tid) != search->id || !IsWindowVisible(hwnd)) return TRUE;
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (wcscmp(cls, L"#32770") == 0) search->found.push_back(hwnd);
    return TRUE;
}

// Matching visible dialogs in EnumWindows order; only top-level windows are enumerated.
std::vector<HWND> Dialogs(DWORD id, bool byProcess) {
    DialogSearch search = {id, byProcess, {}};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls through WaitUntil until one matching dialog's title equals title exactly. It returns the
// first such window in enumeration order, or null once timeoutMs has passed.
HWND FindTitled(DWORD id, bool byProcess, const std::wstring& title, DWORD timeoutMs) {
    HWND result = nullptr;
    WaitUntil([&] {
        for (HWND hwnd : Dialogs(id, byProcess))
            if (WindowText(hwnd) == title) {
                result = hwnd;
                return true;
            }
        return false;
    }, timeoutMs);
    return result;
}

}  // namespace

std::wstring FromUnixPath(const char* unix) {
    std::wstring path = L"Z:";
    // Each byte is widened by itself and each slash becomes a backslash; for example /tmp/build
    // turns into Z:\tmp\build.
    for (const char* p = unix; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return path;
}

// Recursive copy. The target folder is created first, and an existing one is reused. Existing
// files are overwritten because bFailIfExists is FALSE, and the results of single creates and
// copies are not checked. A source that cannot be listed leaves only the empty target.
void CopyTree(const std::wstring& from, const std::wstring& to) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        // Skipping the . and .. entries keeps the recursion from walking into the same folder or
        // its parent.
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + L"\\" + name, to + L"\\" + name);
        else
            CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// VEVORE_BUILD_DIR and the other macro paths are host paths fixed at build time, so each one goes
// through FromUnixPath.
std::wstring BuildDir() { return FromUnixPath(VEVORE_BUILD_DIR); }
std::wstring SkinDir() { return BuildDir() + L"\\skin"; }
std::wstring FixtureDir() { return FromUnixPath(VEVORE_GUI_FIXTURES); }
std::wstring SkinArchivePath() { return BuildDir() + L"\\skin.zip"; }
std::wstring FixtureArchivePath() { return FixtureDir() + L"\\fixtures.zip"; }

bool OpenSkinArchive(const std::wstring& zipPath) {
    HANDLE file = CreateFileW(zipPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(file, nullptr);
    auto* bytes = static_cast<uint8_t*>(std::malloc(size + 16));
    DWORD read = 0;
    // A short read counts as failure just like a failed open or allocation.
    const bool ok = bytes && ReadFile(file, bytes, size, &read, nullptr) && read == size;
    CloseHandle(file);
    if (!ok) {
        std::free(bytes);
        return false;
    }
    theApp.m_skinArchive.Attach(bytes, static_cast<int32_t>(size), 0);  // the archive owns the bytes now
    // Success is judged by whether the attach produced a zip handle, not by the read alone.
    return theApp.m_skinArchive.zipHandle != nullptr;
}

std::wstring MakeTempFolder(const wchar_t* tag) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static int counter = 0;
    // The name joins the tag, the process id and a per-process counter, for example
    // vevore-gui-check-1234-1 for the first call with tag check. Separate test processes and
    // repeated calls therefore get distinct folders, and any leftover folder of that name is
    // deleted before it is created again.
    std::wstring folder = std::wstring(temp) + L"vevore-gui-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) +
                          L"-" + std::to_wstring(++counter);
    DeleteFolderTree(folder.c_str());
    CreateFolderTree(folder);
    return folder;
}

// Runs at least one round even when ms is 0: it dispatches every queued message, then sleeps up to
// 10 ms or until new input arrives. The unsigned difference of tick counts stays correct when the
// counter wraps around.
void Pump(DWORD ms) {
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!condition()) {
        // The condition is checked once more after the deadline, so a change during the last pump
        // still counts. Because checks are 20 ms of pumping apart, success can be seen up to about
        // that much late.
        if (GetTickCount() - start > timeoutMs) return condition();
        Pump(20);
    }
    return true;
}

std::vector<HWND> DialogsOfThread(DWORD threadId) { return Dialogs(threadId, false); }
std::vector<HWND> DialogsOfProcess(DWORD processId) { return Dialogs(processId, true); }

HWND FindDialog(DWORD threadId, const std::wstring& title, DWORD timeoutMs) {
    return FindTitled(threadId, false, title, timeoutMs);
}

HWND FindProcessDialog(DWORD processId, const std::wstring& title, DWORD timeoutMs) {
    return FindTitled(processId, true, title, timeoutMs);
}

std::wstring WindowText(HWND hwnd) {
    wchar_t text[512] = {};
    // Titles longer than 511 characters are cut.
    GetWindowTextW(hwnd, text, 512);
    return text;
}

RECT ChildRect(HWND child) {
    RECT rect = {};
    GetWindowRect(child, &rect);
    // The rectangle's two corners are mapped as a pair of POINTs from screen coordinates into the
    // parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Forces a full repaint including children and pumps 300 ms so the window has drawn. It then
// copies the window's screen area, overlapping windows included, into a bitmap and writes it as
// PNG through GDI+.
bool SaveScreenshot(HWND hwnd, const std::wstring& name) {
    RECT rect;
    if (!GetWindowRect(hwnd, &rect)) return false;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(300);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // The bitmap is selected out of the memory DC before GDI+ reads it; from here on it is deleted
    // on every path.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    CLSID png;
    bool saved = false;
    if (PngEncoder(png)) {
        std::wstring folder = FromUnixPath(VEVORE_SCREENSHOT_DIR);
        CreateFolderTree(folder);
        Gdiplus::Bitmap picture(bitmap, nullptr);
        saved = picture.Save((folder + L"\\" + name + L".png").c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    DeleteObject(bitmap);
    return saved;
}

COLORREF ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    // Reads the screen DC, so the result is whatever is on screen at that point, not a window's
    // own content.
    COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return colour;
}

// Builds a runnable copy: the simulator exe, the skin folder below it, and with demoMachine the
// demo tree copied over the folder root. Copy results are not checked.
std::wstring StageSimulator(const wchar_t* tag, bool demoMachine) {
    std::wstring folder = MakeTempFolder(tag);
    CopyFileW((BuildDir() + L"\\VevoreSim.exe").c_str(), (folder + L"\\VevoreSim.exe").c_str(), FALSE);
    CopyTree(SkinDir(), folder + L"\\skin");
    if (demoMachine) CopyTree(FromUnixPath(VEVORE_DEMO_DIR), folder);
    return folder + L"\\VevoreSim.exe";
}

bool StartProgram(const std::wstring& path, PROCESS_INFORMATION& info) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    std::wstring line = L"\"" + path + L"\"";
    std::wstring folder = ParentFolder(path);
    return CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &info) != FALSE;
}

bool WaitForExit(HANDLE process, DWORD timeoutMs) {
    // Polls the handle with a zero wait inside WaitUntil, so this thread keeps pumping messages
    // while the child runs.
    return WaitUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, timeoutMs);
}

}  // namespace guitest
