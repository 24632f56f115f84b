/*
 * Reads and writes one INI file through the Windows profile functions, against a current section.
 * The constructor resolves the path and uses the executable's base name as the first section. An
 * empty path gives that name plus the INI extension in the base folder. A drive-lettered path
 * stays as given, and any other path hangs from the base folder. SetPassword turns on cipher mode,
 * after which SetSection and both getters pass section and key names through EncryptToHex and
 * decrypt the values read back. ReadRaw chooses between the wide profile read and a narrow byte
 * read.
 */
#include "base/ini_file.h"

#include "base/file_utils.h"
#include "base/text_cipher.h"
#include "base/text_store.h"

#include <cwchar>

namespace {

std::wstring ModulePath() {
    wchar_t path[MAX_PATH] = {};
    // A null module handle names the running executable, so every CIni defaults to the program's
    // own name and folder.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring BaseNameWithoutExtension(const std::wstring& path) {
    std::wstring name = FileNamePart(path);
    // Only the last dot counts: "tool.v2.exe" gives "tool.v2", and a name without a dot comes back
    // whole.
    size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// The folder relative paths hang from, ending in a separator.
std::wstring BaseFolder(bool moduleDir) {
    if (moduleDir) return ParentFolder(ModulePath()) + GetText(lit::kPathSeparator);
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring folder = current;
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder + GetText(lit::kPathSeparator);
}

bool HasDrive(const std::wstring& path) { return path.size() >= 2 && path[1] == L':'; }

}  // namespace

CIni::CIni(const std::wstring& path) {
    m_password = GetText(lit::kIniPasswordInitial);
    // m_useModuleDir already holds its default 1 here; changing it later does not re-resolve
    // m_path.
    m_path = ResolvePath(path);
    // Cipher mode is still off, so both fields hold the plain name; a later SetPassword leaves
    // m_section as it is, and only a following SetSection enciphers it.
    m_sectionPlain = m_section = BaseNameWithoutExtension(ModulePath());
}

std::wstring CIni::ResolvePath(const std::wstring& path) const {
    if (path.empty())
        return BaseFolder(m_useModuleDir) + BaseNameWithoutExtension(ModulePath()) + GetText(lit::kIniExtension);
    if (HasDrive(path)) return path;
    std::wstring relative = path;
    while (!relative.empty() && (relative.front() == L'\\' || relative.front() == L'/')) relative.erase(0, 1);
    return BaseFolder(m_useModuleDir) + relative;
}

void CIni::SetSection(const std::wstring& section) {
    m_sectionPlain = section;
    // m_sectionPlain keeps the readable name; m_section is what the profile functions see.
    m_section = m_cipherMode ? EncryptToHex(section, m_password) : section;
}

void CIni::SetPassword(const std::wstring& password) {
    // An empty password changes nothing; nothing in this class turns cipher mode off again.
    if (password.empty()) return;
    m_password = password;
    m_cipherMode = 1;
}

std::wstring CIni::ReadNarrow(const std::wstring& section, const std::wstring& key,
                              const std::wstring& defaultValue) {
    char buffer[1024] = {};
    // Section, key, default and path all go through the ANSI code page; the value comes back as at
    // most 1023 bytes.
    GetPrivateProfileStringA(ToAnsi(section).c_str(), ToAnsi(key).c_str(), ToAnsi(defaultValue).c_str(), buffer,
                             sizeof(buffer), ToAnsi(m_path).c_str());
    std::string bytes(buffer);
    // Bytes such as C3 A9 decode as UTF-8; a lone E9 fails the check and falls through to the ANSI
    // code page.
    if (!bytes.empty() && IsValidUtf8(bytes)) {
        std::wstring text = FromUtf8(bytes);
        if (!text.empty()) return text;
    }
    return FromAnsi(bytes);
}

bool CIni::StartsWithUtf8Mark() const {
    // Sharing read and write lets the check run while another handle has the file open; a missing
    // file counts as having no mark.
    HANDLE file = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    unsigned char mark[3] = {};
    DWORD got = 0;
    ReadFile(file, mark, 3, &got, nullptr);
    CloseHandle(file);
    return got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF;
}

std::wstring CIni::ReadRaw(const std::wstring& key, const std::wstring& defaultValue) {
    // A file with a UTF-8 mark is decoded by the profile functions
    // themselves; their narrow form would hand us code page bytes that can
    // pass for UTF-8 (many GBK pairs do) and come out garbled.
    if (m_utf8Mode && !StartsWithUtf8Mark()) return ReadNarrow(m_section, key, defaultValue);
    GetPrivateProfileStringW(m_section.c_str(), key.c_str(), defaultValue.c_str(), m_buffer, 1024, m_path.c_str());
    // The shared buffer is forced to end in a terminator before it is copied out.
    m_buffer[1023] = L'\0';
    return m_buffer;
}

std::wstring CIni::ReadCiphered(const std::wstring& key, const std::wstring& defaultValue, const wchar_t* rawDefault) {
    // The key name is enciphered too, and the raw default is what comes back for a missing key;
    // empty raw text or an empty decryption both give defaultValue.
    std::wstring raw = ReadRaw(EncryptToHex(key, m_password), rawDefault);
    if (raw.empty()) return defaultValue;
    std::wstring plain = DecryptFromHex(raw, m_password);
    return plain.empty() ? defaultValue : plain;
}

std::wstring CIni::GetString(const std::wstring& key, const std::wstring& defaultValue) {
    if (m_cipherMode) return ReadCiphered(key, defaultValue, GetText(lit::kIniCipherDefault));
    return ReadRaw(key, defaultValue);
}

int CIni::GetInt(const std::wstring& key, int defaultValue) {
    std::wstring text;
    if (m_cipherMode) {
        wchar_t number[260];
        // The default becomes text so a missing key goes through the same parsing as a stored
        // value.
        swprintf(number, 260, GetText(lit::kIntFormat), defaultValue);
        text = ReadCiphered(key, number, GetText(lit::kIniCipherIntDefault));
    } else {
        wchar_t number[260];
        swprintf(number, 260, GetText(lit::kIntFormat), defaultValue);
        // This branch reads wide regardless of m_utf8Mode.
        GetPrivateProfileStringW(m_section.c_str(), key.c_str(), number, m_buffer, 1024, m_path.c_str());
        text = m_buffer;
    }
    // _wtoi gives 0 for text that does not start with a number, not the default.
    return _wtoi(text.c_str());
}

void CIni::WriteString(const std::wstring& key, const std::wstring& value) {
    // Key and value are written as given; in cipher mode only m_section carries cipher text.
    WritePrivateProfileStringW(m_section.c_str(), key.c_str(), value.c_str(), m_path.c_str());
}

void CIni::GetSectionNames(std::vector<std::wstring>& names) {
    std::vector<wchar_t> buffer(40960, L'\0');
    // The names arrive as one buffer of strings, each ending in a null, with an empty string
    // ending the list.
    DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), m_path.c_str());
    // Each step skips one name and its terminator; the names are appended to the caller's vector
    // without clearing it, and in cipher mode they are the stored cipher text.
    for (DWORD at = 0; at < length && buffer[at];) {
        std::wstring name = &buffer[at];
        names.push_back(name);
        at += static_cast<DWORD>(name.size()) + 1;
    }
}
