/*
 * Fills the USB maker's settings with their stored literal defaults, builds the components' folder
 * path and decides whether a text can serve as a FAT32 volume label.
 */
#include "online/stick_settings.h"

#include <cstdlib>
#include <cwchar>

namespace {

// A stored default counts as true only when its text is exactly "1"; any other text gives false.
bool Flag(const char* literal) { return std::wcscmp(GetText(literal), L"1") == 0; }

}  // namespace

StickSettings::StickSettings()
    : folderName(GetText(lit::kStickFolderDefault)),
      extraLabel(GetText(lit::kStickExtraLabelDefault)),
      imageRequired(Flag(lit::kStickImageRequiredDefault)),
      stickLabel(GetText(lit::kStickLabelDefault)),
      alternateLabel(GetText(lit::kStickAltLabelDefault)),
      useAlternateLabel(Flag(lit::kStickUseAltLabelDefault)),
      baseName(GetText(lit::kStickBaseNameDefault)),
      offerSystems(Flag(lit::kStickOfferDefault)),
      offerMode(_wtoi(GetText(lit::kStickOfferModeDefault))) {
    // All three component indices start from the same stored index.
    componentA = componentB = componentC = _wtoi(GetText(lit::kStickComponentIndexDefault));
    extra.required = Flag(lit::kStickExtraRequiredDefault);
    // The second part is required exactly when the image is, as set from its default above.
    secondPart.required = imageRequired;
}

std::wstring StickSettings::DownloadFolder(const std::wstring& imageDir) const {
    return imageDir + GetText(lit::kPathSeparator) + folderName;
}

bool IsStickLabel(const std::wstring& label) {
    const std::wstring forbidden = GetText(lit::kStickFatForbidden);
    size_t bytes = 0;
    for (wchar_t c : label) {
        if (c < 0x20 || c == 0x7F || forbidden.find(c) != std::wstring::npos) return false;
        // ASCII characters count one byte and every other character counts two. A label of six
        // non-ASCII characters is 12 bytes and is refused, and so is an empty label at 0 bytes.
        bytes += c < 0x80 ? 1 : 2;
    }
    return bytes >= 1 && bytes <= 11;
}
