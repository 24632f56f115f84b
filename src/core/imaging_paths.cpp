#include "core/imaging_paths.h"

#include "core/text_utils.h"

namespace core {

namespace {

bool FitsFileName(wchar_t c) { return c >= 32 && std::wstring(L"<>:\"/\\|?*").find(c) == std::wstring::npos; }

wchar_t UpperAsciiChar(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

}  // namespace

std::wstring UpperAscii(const std::wstring& text) {
    std::wstring upper = text;
    for (wchar_t& c : upper) c = UpperAsciiChar(c);
    return upper;
}

std::wstring BackupImageBaseName(const BackupPathParts& parts) {
    std::wstring name;
    for (wchar_t c : parts.systemName)
        if (FitsFileName(c)) name += c;
    return parts.prefix + (name.empty() ? L"" : parts.joiner + name) + parts.bitsText;
}

std::wstring DefaultBackupImagePath(const BackupPathParts& parts) {
    if (parts.folder.empty()) return std::wstring();
    return UpperAscii(parts.folder + parts.separator + BackupImageBaseName(parts) + parts.extension);
}

bool HasImageExtension(const std::wstring& path, const std::wstring& extension) {
    if (extension.empty() || path.size() < extension.size()) return false;
    return UpperAscii(path.substr(path.size() - extension.size())) == UpperAscii(extension);
}

std::wstring WithImageExtension(const std::wstring& path, const std::wstring& extension) {
    return HasImageExtension(path, extension) ? path : path + extension;
}

std::wstring SwitchImageExtension(const std::wstring& path, const std::wstring& oldExtension,
                                  const std::wstring& newExtension) {
    if (path.empty()) return path;
    std::wstring stem = path;
    if (HasImageExtension(stem, oldExtension)) stem.resize(stem.size() - oldExtension.size());
    return stem + newExtension;
}

bool IsOnSystemDrive(const std::wstring& path, const std::wstring& systemDrive) {
    return SameDriveLetter(path, systemDrive);
}

}  // namespace core
