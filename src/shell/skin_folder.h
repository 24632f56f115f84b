// The skin pictures as files in a folder, laid out like the skin archive
// (entry "main/banner.png" is the file main\banner.png). It stands in for
// the enciphered skin archive resource until the resource container is in
// place: CVevoreApp::m_skinArchive then becomes that container and
// LoadSkinEntry reads through it; no caller changes.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class SkinFolder {
public:
    // Indexes every file below the folder; false when it holds none.
    bool Open(const std::wstring& folder);
    bool IsOpen() const { return !entries_.empty(); }
    const std::vector<std::wstring>& Entries() const { return entries_; }

    // The first entry whose name ends with `name` (case ignored), read into
    // a block from malloc that the caller frees; null when there is none.
    unsigned char* LoadAsset(const wchar_t* name, DWORD* size) const;

private:
    void Scan(const std::wstring& relative);

    std::wstring root_;
    std::vector<std::wstring> entries_;  // relative names, '/' separated
};
