// The boot configuration tool's fixed command pieces, from the pre-boot
// literal table: what the boot preparation and the stick's own store
// entries build their commands from.
#pragma once
#include "core/boot_commands.h"

core::BootCommandTexts BootCommandTextsFromStore();
