/*
 * Narrows where the process loads libraries from. It clears the DLL directory, which drops the
 * current folder from the search order. It then looks SetDefaultDllDirectories up at run time and
 * asks for System32 only.
 */
#include "base/library_search.h"

#include "base/text_store.h"

#include <windows.h>

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

bool LoadLibrariesFromSystemOnly() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleW(GetText(lit::kSystemKernelModule));
    auto setDirectories = kernel ? reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
                                       GetProcAddress(kernel, GetTextA(lita::kSetDefaultDllDirectories))))
                                 : nullptr;
    // This runs even when the lookup failed, so systems without that call still lose the current
    // folder.
    SetDllDirectoryW(L"");
    return setDirectories && setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}
