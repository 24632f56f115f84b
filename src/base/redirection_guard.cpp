#include "base/redirection_guard.h"

#include <windows.h>

FileRedirectionOff::FileRedirectionOff() {
    // Fails (and changes nothing) in a 64-bit process or on 32-bit Windows.
    active_ = Wow64DisableWow64FsRedirection(&previous_) != FALSE;
}

FileRedirectionOff::~FileRedirectionOff() {
    if (active_) Wow64RevertWow64FsRedirection(previous_);
}
