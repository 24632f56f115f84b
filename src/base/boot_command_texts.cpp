/*
 * Fills a core::BootCommandTexts value with one store text per field, each read through GetText
 * from its lit entry, and returns it by value for the command builders.
 */
#include "base/boot_command_texts.h"

#include "base/text_store.h"

// Each call reads every text anew, since nothing is cached here, so a caller building many
// commands can keep the returned value instead of calling again.
core::BootCommandTexts BootCommandTextsFromStore() {
    core::BootCommandTexts t;
    t.storeOpen = GetText(lit::kPreStoreOpen);
    t.deleteObject = GetText(lit::kPreDeleteObject);
    t.createObject = GetText(lit::kPreCreateObject);
    t.setElement = GetText(lit::kPreSetElement);
    t.sdiDevice = GetText(lit::kPreSdiDevice);
    t.sdiPath = GetText(lit::kPreSdiPath);
    t.device = GetText(lit::kPreDevice);
    t.osDevice = GetText(lit::kPreOsDevice);
    t.ramdiskClose = GetText(lit::kPreRamdiskClose);
    t.optionsJoin = GetText(lit::kPreOptionsJoin);
    t.loaderPathGpt = GetText(lit::kPreLoaderPathGpt);
    t.loaderPathMbr = GetText(lit::kPreLoaderPathMbr);
    // The settings array is filled by position 0 to 3, and the index each text lands at is fixed
    // only here: swapping two lines swaps which text any code reading settings by position gets.
    t.settings[0] = GetText(lit::kPreSystemRoot);
    t.settings[1] = GetText(lit::kPreDetectHal);
    t.settings[2] = GetText(lit::kPreWinPe);
    t.settings[3] = GetText(lit::kPreEmsOff);
    t.displayOrder = GetText(lit::kPreDisplayOrder);
    t.addLast = GetText(lit::kPreAddLast);
    t.timeout = GetText(lit::kPreTimeout);
    t.bootSequence = GetText(lit::kPreBootSequence);
    t.separator = GetText(lit::kPreSeparator);
    t.describeOpen = GetText(lit::kPreDescribeOpen);
    t.optionsDescribeClose = GetText(lit::kPreOptionsDescribeClose);
    t.entryDescribeClose = GetText(lit::kPreEntryDescribeClose);
    t.createStoreOpen = GetText(lit::kPreCreateStoreOpen);
    t.createStoreClose = GetText(lit::kPreCreateStoreClose);
    t.bootManagerCreate = GetText(lit::kPreBootManagerCreate);
    t.bootManagerDevice = GetText(lit::kPreBootManagerDevice);
    t.sdiBootDevice = GetText(lit::kPreSdiBootDevice);
    t.bootDevice = GetText(lit::kPreBootDevice);
    t.defaultEntry = GetText(lit::kPreDefaultEntry);
    return t;
}
