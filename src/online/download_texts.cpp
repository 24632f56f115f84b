/*
 * Builds the download page's user texts from stored patterns, each filled with swprintf into a
 * fixed buffer of 600 wide characters.
 */
#include "online/download_texts.h"

#include <cwchar>

#include "base/text_format.h"
#include "base/text_store.h"

std::wstring FillPattern(const char* pattern, const std::wstring& text) {
    wchar_t line[600];
    swprintf(line, 600, GetText(pattern), text.c_str());
    return line;
}

std::wstring FillPattern(const char* pattern, int number) {
    wchar_t line[600];
    swprintf(line, 600, GetText(pattern), number);
    return line;
}

std::wstring DownloadFailureText(int code) {
    // Every code gets a text; codes not named here, such as an engine HTTP status, fall to the
    // generic pattern with the number filled in, and kFailLocalFile takes no number.
    switch (code) {
    case kFailEngineMissing: return FillPattern(lit::kDownloadFailEngine, code);
    case kFailLocalFile: return GetText(lit::kDownloadFailLocal);
    case kFailBadFile: return FillPattern(lit::kDownloadFailBadFile, code);
    case kFailStalled: return FillPattern(lit::kDownloadFailStalled, code);
    case kFailNoLink: return FillPattern(lit::kDownloadFailNoLink, code);
    default: return FillPattern(lit::kDownloadFailCode, code);
    }
}

std::wstring DownloadSpeedText(const DownloadProgress& progress) {
    if (progress.speed == 0) return GetText(lit::kDownloadWaitingData);
    wchar_t line[200];
    swprintf(line, 200, GetText(lit::kDownloadSpeedPattern), FormatSizeFixed(progress.speed).c_str(),
             progress.connections);
    return line;
}

std::wstring DownloadTimeLeftText(const DownloadProgress& progress) {
    if (progress.secondsLeft < 0) return GetText(lit::kDownloadWaitingData);
    // Clamped to the int range because FormatDuration takes an int; a secondsLeft above 2147483647
    // is shown as that many seconds.
    const int64_t seconds = progress.secondsLeft > 0x7FFFFFFF ? 0x7FFFFFFF : progress.secondsLeft;
    return FormatDuration(static_cast<int>(seconds));
}
