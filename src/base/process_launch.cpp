/*
 * Builds child command lines and starts children with CreateProcessW, passing only the caller's
 * standard handles. LaunchChild builds an InheritList on its stack from the non-null handles. It
 * refuses to start when a non-empty list cannot be built. It hides the child's window unless the
 * switch given to SetConsoleSwitch is on. The switch is read through its pointer at each launch,
 * so later changes by the owner take effect.
 */
#include "base/process_launch.h"

#include "base/process_runner.h"
#include "base/text_store.h"

#include <cwchar>
#include <vector>

namespace {

// Stays null until SetConsoleSwitch is called, and consoles count as hidden while it is null.
const volatile unsigned char* g_showConsoles = nullptr;

// The attribute list naming the only handles the child inherits: without
// it every inheritable handle of this process (another child's pipe, a
// disk handle opened by another thread) would go along.
class InheritList {
public:
    explicit InheritList(const ChildHandles& handles) {
        // Output and error are often the same pipe end; it is listed once, so {null, w, w} gives a
        // count of 1.
        for (HANDLE h : {handles.input, handles.output, handles.error})
            if (h && !Listed(h)) handles_[count_++] = h;
        if (count_ == 0) return;
        SIZE_T size = 0;
        // The first call with no list only reports the size the list needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        // initialised_ stays false on failure, so the destructor does not delete a list that was
        // never set up.
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        initialised_ = true;
        // Ready only once the handle list is attached; LaunchChild refuses a non-empty list that
        // is not ready.
        ready_ = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                           count_ * sizeof(HANDLE), nullptr, nullptr) != FALSE;
    }
    ~InheritList() {
        if (initialised_) DeleteProcThreadAttributeList(List());
    }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;

    bool Empty() const { return count_ == 0; }
    bool Ready() const { return ready_; }
    LPPROC_THREAD_ATTRIBUTE_LIST List() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
    bool Listed(HANDLE h) const {
        for (size_t i = 0; i < count_; ++i)
            if (handles_[i] == h) return true;
        return false;
    }
    HANDLE handles_[3] = {};
    size_t count_ = 0;
    std::vector<unsigned char> storage_;
    bool initialised_ = false;
    bool ready_ = false;
};

}  // namespace

void SetConsoleSwitch(const volatile unsigned char* showConsoles) { g_showConsoles = showConsoles; }

bool ConsolesVisible() { return g_showConsoles && *g_showConsoles; }

std::wstring ChildCommandLine(const std::wstring& program, const std::wstring& arguments) {
    std::wstring line = program;
    // An already quoted program is left as it is; C:\a b\t.exe becomes "C:\a b\t.exe".
    if (line.empty() || line.front() != L'"') line = L'"' + program + L'"';
    if (arguments.empty()) return line;
    // 64 spare characters leave room for the format's own text around the arguments.
    std::vector<wchar_t> formatted(arguments.size() + 64);
    swprintf(formatted.data(), formatted.size(), GetText(lit::kArgumentFormat), arguments.c_str());
    return line + formatted.data();
}

bool LaunchChild(const std::wstring& line, const ChildHandles& handles, bool forceHidden,
                 PROCESS_INFORMATION& process) {
    InheritList inherit(handles);
    // A list that cannot be built must not fall back to inheriting everything.
    if (!inherit.Empty() && !inherit.Ready()) return false;
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof(startup);
    if (forceHidden || !ConsolesVisible()) {
        startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
        startup.StartupInfo.wShowWindow = SW_HIDE;
    }
    if (!inherit.Empty()) {
        startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = handles.input;
        startup.StartupInfo.hStdOutput = handles.output;
        startup.StartupInfo.hStdError = handles.error;
        startup.lpAttributeList = inherit.List();
    }
    // CreateProcessW may write into its command line, so it gets a writable, null-terminated copy.
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    DWORD flags = inherit.Empty() ? 0 : EXTENDED_STARTUPINFO_PRESENT;
    process = {};
    // Inheritance is on only together with the attribute list, which limits it to the listed
    // handles; with no handles the child inherits nothing.
    return CreateProcessW(nullptr, writable.data(), nullptr, nullptr, inherit.Empty() ? FALSE : TRUE, flags,
                          nullptr, nullptr, &startup.StartupInfo, &process) != FALSE;
}
