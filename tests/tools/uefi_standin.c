/* A stand-in for the UEFI boot program in the emulator test of our FAT
   images: the firmware starts \EFI\BOOT\BOOTX64.EFI from the stick's FAT
   partition, this writes a line on the console (the firmware copies it to
   the serial port) and switches the machine off. Built freestanding with
   the 64-bit MinGW compiler as an EFI application. */
typedef unsigned short Char16;
typedef unsigned long long Status;

struct TextOutput {
    void* reset;
    Status (*outputString)(struct TextOutput* self, const Char16* text);
};

struct RuntimeServices {
    char header[24];
    void* functions[10]; /* time, variables, virtual map, counter */
    void (*resetSystem)(int type, Status status, unsigned long long size, void* data);
};

struct SystemTable {
    char header[24];
    Char16* firmwareVendor;
    unsigned int firmwareRevision;
    void* consoleInHandle;
    void* conIn;
    void* consoleOutHandle;
    struct TextOutput* conOut;
    void* standardErrorHandle;
    void* stdErr;
    struct RuntimeServices* runtimeServices;
};

Status efi_main(void* image, struct SystemTable* system) {
    (void)image;
    static const Char16 kLine[] = {'V', 'E', 'V', 'O', 'R', 'E', ' ', 'U', 'E', 'F', 'I', ' ',
                                   'P', 'A', 'Y', 'L', 'O', 'A', 'D', '\r', '\n', 0};
    system->conOut->outputString(system->conOut, kLine);
    system->runtimeServices->resetSystem(2 /* shut down */, 0, 0, 0);
    return 0;
}
