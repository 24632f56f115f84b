// A 32-bit process on 64-bit Windows sees SysWOW64 when it names the
// running system's System32. Reading the system's own files (smss.exe, the
// version resources) needs the real folder: this guard turns the
// redirection off on the calling thread for its lifetime and restores it.
// Load no library while it is alive: the 64-bit folder would be searched.
#pragma once

class FileRedirectionOff {
public:
    FileRedirectionOff();
    ~FileRedirectionOff();
    FileRedirectionOff(const FileRedirectionOff&) = delete;
    FileRedirectionOff& operator=(const FileRedirectionOff&) = delete;

    // True when redirection was on and is now off (only ever under WOW64).
    bool Active() const { return active_; }

private:
    void* previous_ = nullptr;
    bool active_ = false;
};
