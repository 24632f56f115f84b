/*
 * Gives every text field of a new record the same stored default text; the numbers keep their
 * in-class defaults, and Reset goes back to them through this constructor.
 */
#include "online/online_file_info.h"

// Text fields start from the stored default text.
COnlinefileinfo::COnlinefileinfo() {
    const wchar_t* none = GetText(lit::kRecordTextDefault);
    for (std::wstring* text : {&label, &sectionName, &displayName, &iconKind, &requirement, &description,
                               &bootImageId, &detailText, &fileName, &expectedHash, &knownDigests, &text14,
                               &flagWords, &usbTitle, &usbDescription, &altFolder, &verifiedPath})
        *text = none;
}
