/*
 * Opens an address through the desktop's own shell rather than from this process.
 * DesktopShellDispatch walks from the session's shell windows to the desktop's view, its
 * background folder view and that view's application object; AskDesktopShell then calls
 * ShellExecute on it. ComRef releases every interface fetched along the way when its scope ends.
 */
#include "base/desktop_shell.h"

#include "base/text_store.h"

#include <exdisp.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

template <typename T>
struct ComRef {
    T* p = nullptr;
    ~ComRef() {
        if (p) p->Release();
    }
    // operator& hands out the raw slot without releasing what it held, so each ComRef here is
    // filled exactly once.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
};

// The desktop's folder view, reached through the shell windows of the
// session: its application object is the shell of the signed-in user.
bool DesktopShellDispatch(IShellDispatch2** shell) {
    ComRef<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&windows)))) return false;
    VARIANT location = {};
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT empty = {};
    long window = 0;
    ComRef<IDispatch> found;
    if (windows->FindWindowSW(&location, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &found) != S_OK || !found.p)
        return false;
    ComRef<IServiceProvider> provider;
    ComRef<IShellBrowser> browser;
    ComRef<IShellView> view;
    ComRef<IDispatch> background;
    ComRef<IShellFolderViewDual> folderView;
    ComRef<IDispatch> application;
    // The && chain stops at the first failing step, so later ComRefs stay null and their
    // destructors skip them.
    return SUCCEEDED(found->QueryInterface(IID_PPV_ARGS(&provider))) &&
           SUCCEEDED(provider->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser))) &&
           SUCCEEDED(browser->QueryActiveShellView(&view)) &&
           SUCCEEDED(view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&background))) &&
           SUCCEEDED(background->QueryInterface(IID_PPV_ARGS(&folderView))) &&
           SUCCEEDED(folderView->get_Application(&application)) &&
           SUCCEEDED(application->QueryInterface(IID_PPV_ARGS(shell)));
}

bool OnAnyThread(bool (*work)(const std::wstring&), const std::wstring& address) {
    // Joining the apartment can fail when the thread already uses another model; the work is tried
    // anyway, and CoUninitialize runs only after a succeeding call (S_FALSE included), keeping the
    // count balanced.
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool done = work(address);
    if (SUCCEEDED(started)) CoUninitialize();
    return done;
}

bool AskDesktopShell(const std::wstring& address) {
    ComRef<IShellDispatch2> shell;
    if (!DesktopShellDispatch(&shell) || !shell.p) return false;
    BSTR file = SysAllocString(address.c_str());
    VARIANT none = {};
    VARIANT verb = {};
    verb.vt = VT_BSTR;
    verb.bstrVal = SysAllocString(GetText(lit::kOpenVerb));
    VARIANT show = {};
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    const bool done = file && verb.bstrVal && SUCCEEDED(shell->ShellExecute(file, none, none, verb, show));
    SysFreeString(file);
    SysFreeString(verb.bstrVal);
    return done;
}

}  // namespace

bool OpenThroughDesktopShell(const std::wstring& address) { return OnAnyThread(AskDesktopShell, address); }
