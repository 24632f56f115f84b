/*
 * Reads the RAM-disk images a boot store starts, whatever its form. ReadRamdiskImages reads at
 * most the first MiB of the file. If the file begins with the hive magic, ReadHive loads it as an
 * application hive and takes the device record of each key under Objects; otherwise ReadJournal
 * splits the bytes into lines for the journal parser. The output vector is cleared first.
 */
#include "stick_check/boot_store_reader.h"

#include <windows.h>

#include "base/text_encoding.h"
#include "common/read_file_handle.h"
#include "core/boot_store_entries.h"

#include <cstring>
#include <memory>
#include <sstream>

namespace check {

namespace {

namespace bs = core::bootstore;

// The journal is cut at 1 MiB; a hive is opened again through the registry, so only its first four
// bytes matter here.
constexpr DWORD kLargestJournal = 1u << 20;
constexpr DWORD kLargestDeviceRecord = 4096;

// The device record of one object: Objects\{id}\Elements\11000001, value
// Element.
std::wstring ObjectImage(HKEY objects, const wchar_t* object) {
    const std::wstring path = std::wstring(object) + L"\\Elements\\11000001";
    BYTE record[kLargestDeviceRecord];
    DWORD size = sizeof(record);
    DWORD type = 0;
    // A missing value, or a record over 4096 bytes, gives an empty path, which ReadHive skips.
    if (RegGetValueW(objects, path.c_str(), L"Element", RRF_RT_REG_BINARY, &type, record, &size) != ERROR_SUCCESS)
        return std::wstring();
    return bs::PathOfDeviceRecord(record, size);
}

StoreRead ReadHive(const std::wstring& storeFile, std::vector<std::wstring>& images) {
    HKEY hive = nullptr;
    if (RegLoadAppKeyW(storeFile.c_str(), &hive, KEY_READ, 0, 0) != ERROR_SUCCESS) return StoreRead::kUnreadable;
    HKEY objects = nullptr;
    const bool opened = RegOpenKeyExW(hive, L"Objects", 0, KEY_READ, &objects) == ERROR_SUCCESS;
    // Enumeration stops at the first index that fails: past the last key, or at a name too long
    // for the 64-character buffer.
    for (DWORD index = 0; opened; ++index) {
        wchar_t name[64];
        DWORD length = 64;
        if (RegEnumKeyExW(objects, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::wstring image = ObjectImage(objects, name);
        if (!image.empty()) images.push_back(image);
    }
    if (opened) RegCloseKey(objects);
    RegCloseKey(hive);
    // A hive without an Objects key counts as unreadable.
    return opened ? StoreRead::kRead : StoreRead::kUnreadable;
}

StoreRead ReadJournal(const std::string& bytes, std::vector<std::wstring>& images) {
    std::vector<std::wstring> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(FromUtf8(line));
    }
    images = bs::RamdiskImagesOfJournal(lines);
    return StoreRead::kRead;
}

}  // namespace

StoreRead ReadRamdiskImages(const std::wstring& storeFile, std::vector<std::wstring>& images) {
    images.clear();
    std::string bytes;
    {
        tools::ReadFileHandle file(storeFile);
        if (!file.Ok())
            return GetFileAttributesW(storeFile.c_str()) == INVALID_FILE_ATTRIBUTES ? StoreRead::kMissing
                                                                                    : StoreRead::kUnreadable;
        const uint64_t size = file.Size();
        bytes.resize(static_cast<size_t>(size < kLargestJournal ? size : kLargestJournal));
        DWORD done = 0;
        if (!bytes.empty() && !file.Read(&bytes[0], static_cast<DWORD>(bytes.size()), done)) return StoreRead::kUnreadable;
        bytes.resize(done);
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), bs::kHiveMagic, 4) == 0) return ReadHive(storeFile, images);
    return ReadJournal(bytes, images);
}

}  // namespace check
