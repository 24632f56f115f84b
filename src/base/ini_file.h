// One INI file with a current section, read through the profile functions.
// In cipher mode section names, key names and values are stored as hex
// cipher texts; in UTF-8 mode values are read as bytes and decoded as UTF-8.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class CIni {
public:
    explicit CIni(const std::wstring& path);
    virtual ~CIni() = default;
    CIni(const CIni&) = default;
    CIni& operator=(const CIni&) = default;

    void SetSection(const std::wstring& section);
    void SetPassword(const std::wstring& password);
    std::wstring GetString(const std::wstring& key, const std::wstring& defaultValue);
    int GetInt(const std::wstring& key, int defaultValue);
    void WriteString(const std::wstring& key, const std::wstring& value);
    void GetSectionNames(std::vector<std::wstring>& names);

    int m_useModuleDir = 1;
    wchar_t m_buffer[1024] = {};
    std::wstring m_path;
    std::wstring m_section;
    std::wstring m_sectionPlain;
    std::wstring m_password;
    int m_cipherMode = 0;
    int m_utf8Mode = 0;

private:
    std::wstring ResolvePath(const std::wstring& path) const;
    bool StartsWithUtf8Mark() const;
    std::wstring ReadRaw(const std::wstring& key, const std::wstring& defaultValue);
    std::wstring ReadNarrow(const std::wstring& section, const std::wstring& key,
                            const std::wstring& defaultValue);
    std::wstring ReadCiphered(const std::wstring& key, const std::wstring& defaultValue, const wchar_t* rawDefault);
};
