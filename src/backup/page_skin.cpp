/*
 * Sets a button's four skin pictures, each named by the text of baseName followed by the normal,
 * down, hover or disabled suffix.
 */
#include "backup/page_skin.h"

#include "base/text_store.h"

void ApplyPageSkin(CxSkinButton& button, const char* baseName) {
    const std::wstring base = GetText(baseName);
    const std::wstring normal = base + GetText(lit::kBackupSkinNormal);
    const std::wstring down = base + GetText(lit::kBackupSkinDown);
    const std::wstring hover = base + GetText(lit::kBackupSkinHover);
    const std::wstring disabled = base + GetText(lit::kBackupSkinDisabled);
    button.SetSkin(normal.c_str(), down.c_str(), hover.c_str(), disabled.c_str());
}
