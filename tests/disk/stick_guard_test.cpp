// The gate in front of every write to a stick, on the USB fixture machine:
// system disk C: (SATA, disk 0), stick E: F: (disk 2), USB hard disk G:
// (disk 1), card reader without a card (disk 3, letter H: unreadable).
#include "machine_fixture.h"
#include "usb/stick_guard.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Interface path of the stick, which is disk 2 with volumes E: and F:. The fixture finds disks by
// matching this path exactly.
const wchar_t kStick[] =
    L"\\\\?\\usbstor#disk&ven_sandisk&prod_cruzer_blade&rev_1.00#4c530001230714116293&0#{53f56307-b6bf-11d0-94f2-"
    L"00a0c91efb8b}";
const wchar_t kUsbHardDisk[] =
    L"\\\\?\\usbstor#disk&ven_wd&prod_elements_25a2&rev_1021#575833314536373132333435&0#{53f56307-b6bf-11d0-94f2-"
    L"00a0c91efb8b}";
const wchar_t kSataDisk[] =
    L"\\\\?\\scsi#disk&ven_samsung&prod_ssd_860_evo_500g#4&2d6a1b9&0&000000#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
// Card reader without a card, disk 3, whose H: cannot be read. Its path has the same form as the
// stick's, yet it is expected to be refused as kNotUsb.
const wchar_t kCardReader[] =
    L"\\\\?\\usbstor#disk&ven_generic-&prod_sd_mmc&rev_1.00#20120926571200000&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";

// A machine whose Windows, program, image and work folders are all on C:.
ProtectedPlaces OrdinaryPlaces() {
    // Every protected place is on C: of the SATA disk, so no USB disk holds one. Each case then
    // moves a single place onto a USB disk or elsewhere.
    ProtectedPlaces places;
    places.windowsFolder = L"C:\\Windows";
    places.systemDrive = L"C:";
    places.programPath = L"C:\\Tools\\Vevore.exe";
    places.imageFolder = L"C:\\VevoreImages";
    places.workFolder = L"C:\\Users\\me\\AppData\\Local\\Temp\\abcdefghij";
    places.pageFileLetters = {L'C'};
    return places;
}

TEST(StickGuard, RefusesEveryForbiddenDiskWhenTheUserConfirms) {
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    struct Case {
        const char* what;
        const wchar_t* devicePath;
        std::function<void(ProtectedPlaces&)> change;
        GuardResult expected;
    };
    // Every case runs twice, once with the writer and once without it. Both ways of finding a
    // volume's disk must reach the same result.
    const Case cases[] = {
        {"an ordinary stick", kStick, [](ProtectedPlaces&) {}, GuardResult::kOk},
        {"a USB hard disk", kUsbHardDisk, [](ProtectedPlaces&) {}, GuardResult::kOk},
        {"the SATA system disk", kSataDisk, [](ProtectedPlaces&) {}, GuardResult::kNotUsb},
        {"a card reader without a card", kCardReader, [](ProtectedPlaces&) {}, GuardResult::kNotUsb},
        {"a path that is no disk", L"\\\\?\\usbstor#gone", [](ProtectedPlaces&) {}, GuardResult::kNotFound},
        {"Windows on a USB disk", kUsbHardDisk,
         [](ProtectedPlaces& p) {
             // Both the Windows folder and the system drive move to G:, which makes the USB hard
             // disk the system disk.
             p.windowsFolder = L"G:\\Windows";
             p.systemDrive = L"G:";
         },
         GuardResult::kSystemDisk},
        {"the program on the stick", kStick, [](ProtectedPlaces& p) { p.programPath = L"F:\\Vevore.exe"; },
         GuardResult::kProgramDisk},
        {"the program on the stick, long path form", kStick,
         [](ProtectedPlaces& p) { p.programPath = L"\\\\?\\e:\\Vevore.exe"; }, GuardResult::kProgramDisk},
        {"the image folder on a USB disk", kUsbHardDisk, [](ProtectedPlaces& p) { p.imageFolder = L"G:\\Images"; },
         GuardResult::kImageDisk},
        {"the work folder on the stick", kStick, [](ProtectedPlaces& p) { p.workFolder = L"E:\\tmp\\x"; },
         GuardResult::kWorkDisk},
        {"a page file on the stick", kStick, [](ProtectedPlaces& p) { p.pageFileLetters = {L'C', L'F'}; },
         GuardResult::kPageFileDisk},
        {"a protected place whose disk cannot be read", kStick,
         [](ProtectedPlaces& p) { p.imageFolder = L"H:\\Images"; }, GuardResult::kUnknownPlace},
        {"the program on a share or a DVD", kStick,
         [](ProtectedPlaces& p) {
             // A share path has no drive letter, and the fixture has no I:. Neither place lies on
             // a disk of this machine, so the stick is accepted.
             p.programPath = L"\\\\server\\tools\\Vevore.exe";
             p.workFolder = L"I:\\";
         },
         GuardResult::kOk},
    };
    for (const Case& c : cases) {
        ProtectedPlaces places = OrdinaryPlaces();
        c.change(places);
        StickGuard guard(machine.Storage(), &machine.Storage(), places);
        // The letters the user confirmed are given as one string of two-character drive names.
        EXPECT_EQ(c.expected, guard.Capture(c.devicePath, L"E:F:")) << c.what;
        // Without the writer the volumes' disks come from device numbers.
        StickGuard plain(machine.Storage(), nullptr, places);
        EXPECT_EQ(c.expected, plain.Capture(c.devicePath, L"E:F:")) << c.what << " (device numbers)";
    }
    // Checked once after every case and both guard variants, so any handle a Capture leaves open
    // shows up here.
    EXPECT_EQ(0, machine->Calls().openHandles);
}

// A PC installed with a USB disk attached: Windows on C: of the SATA disk,
// started from an EFI partition on the USB disk. That disk is protected like
// the system disk; the other USB disks are not.
TEST(StickGuard, RefusesTheDiskOfTheBootPartitionTheSystemStartedFrom) {
    using platform::sim::Machine;
    using platform::sim::MachineDisk;
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    // Marking the USB hard disk's first partition as the system partition makes it the disk the
    // machine started from. Windows itself stays on C:.
    machine.Edit([](Machine& m) {
        for (MachineDisk& disk : m.disks)
            if (disk.interfacePath == kUsbHardDisk) disk.partitions[0].system = true;
    });
    for (platform::StorageWriter* writer : {static_cast<platform::StorageWriter*>(&machine.Storage()),
                                            static_cast<platform::StorageWriter*>(nullptr)}) {
        StickGuard guard(machine.Storage(), writer, OrdinaryPlaces());
        EXPECT_EQ(GuardResult::kBootDisk, guard.Capture(kUsbHardDisk, L"G:"));
        // CheckDiskNumber judges a disk by its number without capturing it. Disk 1 is the USB hard
        // disk.
        EXPECT_EQ(GuardResult::kBootDisk, guard.CheckDiskNumber(1));
        // The same guard still captures the stick after refusing G:. A refused Capture therefore
        // does not stop the guard.
        EXPECT_EQ(GuardResult::kOk, guard.Capture(kStick, L"E:F:"));
    }
    // Named but unreadable: nothing may be told safe.
    machine.Edit([](Machine& m) {
        for (MachineDisk& disk : m.disks)
            if (disk.interfacePath == kUsbHardDisk) disk.partitions[0].failures = platform::sim::kFailVolumeOpen;
    });
    StickGuard guard(machine.Storage(), &machine.Storage(), OrdinaryPlaces());
    EXPECT_EQ(GuardResult::kUnknownPlace, guard.Capture(kStick, L"E:F:"));
    EXPECT_EQ(0, machine->Calls().openHandles);
}

TEST(StickGuard, KeepsTheIdentityAndNeverOffersTheSystemDisk) {
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    StickGuard guard(machine.Storage(), &machine.Storage(), OrdinaryPlaces());
    ASSERT_EQ(GuardResult::kOk, guard.Capture(kStick, L"E:F:"));
    const StickIdentity& stick = guard.Identity();
    // The identity holds what the fixture reports for disk 2 at capture time. Recheck compares
    // against this identity later.
    EXPECT_EQ(2u, stick.diskNumber);
    EXPECT_EQ(7, stick.busType);
    EXPECT_TRUE(stick.removable);
    // The size comes from the geometry: 1946 cylinders × 255 heads × 63 sectors = 31,262,490
    // sectors, and × 512 bytes that is 16,006,394,880 bytes.
    EXPECT_EQ(1946ull * 255 * 63 * 512, stick.sizeBytes);
    // The model keeps the trailing spaces exactly as the device reports them.
    EXPECT_EQ(L"SanDisk Cruzer Blade    ", stick.model);
    EXPECT_EQ(L"E:F:", stick.letters);
    // Disk 0 is the SATA system disk. Disk 1 is an ordinary USB disk and passes.
    EXPECT_EQ(GuardResult::kSystemDisk, guard.CheckDiskNumber(0));
    EXPECT_EQ(GuardResult::kOk, guard.CheckDiskNumber(1));
}

TEST(StickGuard, AChangedStickStopsTheJobForGood) {
    using platform::sim::Machine;
    using platform::sim::MachineDisk;
    // Falls back to the first disk if no disk has the stick's path. Every case here relies on the
    // stick being found.
    auto stickOf = [](Machine& m) -> MachineDisk& {
        for (MachineDisk& disk : m.disks)
            if (disk.interfacePath == kStick) return disk;
        return m.disks.front();
    };
    struct Case {
        const char* what;
        std::function<void(Machine&)> change;
        GuardResult expected;
    };
    // Setting 3892 cylinders doubles the 1946 captured at start, so the size no longer matches.
    // Changing the bus, path or number gives its own result. A new letter is expected to leave the
    // identity matching.
    const Case cases[] = {
        {"nothing changed", [](Machine&) {}, GuardResult::kOk},
        {"renumbered", [&](Machine& m) { stickOf(m).number = 5; }, GuardResult::kRenumbered},
        {"resized", [&](Machine& m) { stickOf(m).cylinders = 3892; }, GuardResult::kChanged},
        {"now reports fixed media", [&](Machine& m) { stickOf(m).removable = false; }, GuardResult::kChanged},
        {"another model behind the path", [&](Machine& m) { stickOf(m).product = "Ultra Fit       "; },
         GuardResult::kChanged},
        {"now on another bus", [&](Machine& m) { stickOf(m).busType = 11; }, GuardResult::kNotUsb},
        {"pulled out", [&](Machine& m) { stickOf(m).interfacePath = L"\\\\?\\usbstor#other"; },
         GuardResult::kNotFound},
        {"a volume with another letter", [&](Machine& m) { stickOf(m).partitions[0].letter = L"K:"; },
         GuardResult::kOk},  // letters are not the identity
    };
    for (const Case& c : cases) {
        // A fresh machine and guard for each case, because a tripped guard never recovers.
        SimulatedMachine machine(L"usb.machine");
        ASSERT_TRUE(machine.Ready());
        StickGuard guard(machine.Storage(), &machine.Storage(), OrdinaryPlaces());
        ASSERT_EQ(GuardResult::kOk, guard.Capture(kStick, L"E:F:")) << c.what;
        // This check passes before the edit, so any later failure comes from the edit alone.
        ASSERT_EQ(GuardResult::kOk, guard.Recheck()) << c.what;
        machine.Edit(c.change);
        EXPECT_EQ(c.expected, guard.Recheck()) << c.what;
        if (c.expected == GuardResult::kOk) continue;
        EXPECT_TRUE(guard.Tripped()) << c.what;
        // The whole fixture is reloaded, yet both Recheck and a new Capture still report kTripped.
        // Once tripped, the guard refuses everything for good.
        machine.Edit([](Machine& m) { m = LoadFixture(L"usb.machine"); });  // put back: stays stopped
        EXPECT_EQ(GuardResult::kTripped, guard.Recheck()) << c.what;
        EXPECT_EQ(GuardResult::kTripped, guard.Capture(kStick, L"E:F:")) << c.what;
    }
}

// A program handed the stick by its letter gets the letters the stick has
// now, only while it is still the stick the user confirmed.
TEST(StickGuard, LettersAreReadAgainThroughTheGate) {
    using platform::sim::Machine;
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    StickGuard guard(machine.Storage(), &machine.Storage(), OrdinaryPlaces());
    ASSERT_EQ(GuardResult::kOk, guard.Capture(kStick, L"E:F:"));
    // The string starts with "old", so the test can see that RefreshLetters overwrites it.
    std::wstring letters = L"old";
    machine.Edit([](Machine& m) {
        for (auto& disk : m.disks)
            if (disk.number == 2) disk.partitions[0].letter = L"K:";
    });
    ASSERT_EQ(GuardResult::kOk, guard.RefreshLetters(letters));
    // E: was renamed K: and F: kept its letter. The result lists the letters in letter order, not
    // partition order, and the identity is updated to match.
    EXPECT_EQ(L"F:K:", letters);
    EXPECT_EQ(L"F:K:", guard.Identity().letters);
    machine.Edit([](Machine& m) {
        for (auto& disk : m.disks)
            if (disk.number == 2)
                for (auto& part : disk.partitions) part.letter.clear();
    });
    ASSERT_EQ(GuardResult::kOk, guard.RefreshLetters(letters));
    // A stick with no letters at all still passes and gives an empty string.
    EXPECT_EQ(L"", letters);
    machine.Edit([](Machine& m) {
        for (auto& disk : m.disks)
            if (disk.number == 2) disk.number = 5;
    });
    // A renumbered disk fails the identity check before any letters are read.
    EXPECT_EQ(GuardResult::kRenumbered, guard.RefreshLetters(letters));
    EXPECT_EQ(L"", letters) << "no letter of a disk that is no longer the stick";
}

TEST(StickGuard, AStickThatNowHoldsAProtectedPlaceIsRefused) {
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    ProtectedPlaces places = OrdinaryPlaces();
    // K: does not exist at capture time, so the work folder is on no disk yet and Capture
    // succeeds.
    places.workFolder = L"K:\\work";  // K: is not there yet
    StickGuard guard(machine.Storage(), &machine.Storage(), places);
    ASSERT_EQ(GuardResult::kOk, guard.Capture(kStick, L"E:F:"));
    machine.Edit([](platform::sim::Machine& m) {
        for (auto& disk : m.disks)
            if (disk.number == 2) disk.partitions[1].letter = L"K:";
    });
    EXPECT_EQ(GuardResult::kWorkDisk, guard.Recheck());
    EXPECT_TRUE(guard.Tripped());
}

TEST(StickGuard, NothingCapturedNothingAllowed) {
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    StickGuard guard(machine.Storage(), nullptr, OrdinaryPlaces());
    // With nothing captured there is no stick to match, and this alone trips the guard.
    EXPECT_EQ(GuardResult::kNotFound, guard.Recheck());
    EXPECT_TRUE(guard.Tripped());
}

}  // namespace
