// Skin pictures of the backup pages' buttons: an entry base name plus the
// four picture suffixes.
#pragma once
#include "controls/skin_button.h"

void ApplyPageSkin(CxSkinButton& button, const char* baseName);
