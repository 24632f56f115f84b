/*
 * Formats a system error code's message with FormatMessageW, which allocates the text. The message
 * goes out as one line on the debugger output, and the text is then freed.
 */
#include "base/system_log.h"

#include "base/text_store.h"

#include <cwchar>

void LogSystemError(const wchar_t* place, const wchar_t* action, DWORD code) {
    // Stays null when the code has no message text, and an empty text is logged in its place.
    wchar_t* message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                   reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    wchar_t line[1024];
    swprintf(line, 1024, GetText(lit::kLogFormat), place, action, code, message ? message : L"");
    OutputDebugStringW(line);
    if (message) LocalFree(message);
}
