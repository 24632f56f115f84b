/*
 * Keeps a segmented download's missing byte ranges in a small line-based text file: a header line,
 * a "total" line, one "missing FROM TO" line per range, then "end". Loading reads the whole file
 * (up to 1 MiB), splits it at newlines and parses each line strictly. It fills the caller's record
 * only when "end" was reached and the ranges pass Consistent. Saving writes the full text to a
 * ".new" file beside the target and moves it over the old file in one step.
 */
#include "missing_ranges.h"

#include <winsock2.h>  // before windows.h, as the transfer library needs
#include <windows.h>

#include <cstdio>

namespace down {

namespace {

// Must match the first line exactly, so a file with any other header fails to load.
constexpr char kHeader[] = "VevoreDown missing ranges 1";
constexpr DWORD kMaxFileBytes = 1u << 20;

bool ReadSmallFile(const std::wstring& path, std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // The size is checked before resize, so an oversized file never gets a buffer.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxFileBytes;
    if (ok) {
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // For an empty file ReadFile is skipped, and loading then fails at the header check.
        ok = text.empty() || (ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr) &&
                              read == text.size());
    }
    CloseHandle(file);
    return ok;
}

bool WriteWholeFile(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    // CloseHandle runs even after a failed write; the result is true only when both steps
    // succeeded.
    return CloseHandle(file) && ok;
}

// Ranges in order, apart, inside the file.
bool Consistent(const MissingRanges& missing) {
    uint64_t last = 0;
    for (const ByteRange& r : missing.ranges) {
        // With total 100, the ranges {10,20} and {20,30} pass because touching is allowed, while
        // {30,30} (empty) or {90,120} (past the total) fail.
        if (r.from < last || r.from >= r.to || r.to > missing.total) return false;
        last = r.to;
    }
    // A total of 0 fails even with no ranges; an empty list with a positive total passes, meaning
    // nothing is missing.
    return missing.total > 0;
}

}  // namespace

bool LoadMissingRanges(const std::wstring& path, MissingRanges& missing) {
    std::string text;
    if (!ReadSmallFile(path, text)) return false;
    std::vector<std::string> lines;
    // A final "\n" adds no empty line, because at then equals the size. A "\r\n" file keeps '\r'
    // on every line and fails the header check.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.empty() || lines.front() != kHeader) return false;
    MissingRanges read;
    bool ended = false;
    for (size_t i = 1; i < lines.size() && !ended; ++i) {
        const std::string& line = lines[i];
        unsigned long long a = 0, b = 0;
        char tail = 0;
        // The trailing %c is matched only when a non-blank character follows, so "total 500" scans
        // 1 but "total 500x" scans 2 and the load fails. If "total" appears twice, the last one
        // wins.
        if (std::sscanf(line.c_str(), "total %llu %c", &a, &tail) == 1)
            read.total = a;
        else if (std::sscanf(line.c_str(), "missing %llu %llu %c", &a, &b, &tail) == 2)
            read.ranges.push_back(ByteRange{a, b});
        else if (line == "end")
            ended = true;
        else
            return false;
    }
    // The caller's record is replaced only on success and is left untouched otherwise.
    if (!ended || !Consistent(read)) return false;
    missing = std::move(read);
    return true;
}

bool SaveMissingRanges(const std::wstring& path, const MissingRanges& missing) {
    std::string text = std::string(kHeader) + "\ntotal " + std::to_string(missing.total) + "\n";
    for (const ByteRange& r : missing.ranges)
        text += "missing " + std::to_string(r.from) + " " + std::to_string(r.to) + "\n";
    text += "end\n";
    // The temporary file sits in the same folder, so the move is a rename in place.
    std::wstring temporary = path + L".new";
    if (!WriteWholeFile(temporary, text)) return false;
    return MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace down
