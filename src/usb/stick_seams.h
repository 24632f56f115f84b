// The stick procedures' seams on this machine: programs started and waited
// for with a limit (a program still running at the limit is ended before
// the next step, so it never touches the disk behind a later one), and the
// stick's letters, first sector, labels and files through the USB disk
// scanner, the installed storage and the file system.
#pragma once
#include "usb/stick_job.h"
#include "usb/usb_disk_scanner.h"

class ProcessStickRunner : public StickRunner {
public:
    // A program that outlives its limit is ended and waited for up to this
    // much longer.
    static constexpr DWORD kEndBoundMs = 30000;
    int Run(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) override;
    CapturedRun Capture(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) override;
    void Pause(DWORD ms) override { Sleep(ms); }
};

class ScannerStickMachine : public StickMachine {
public:
    explicit ScannerStickMachine(UsbDiskScanner& scanner) : scanner_(scanner) {}
    bool LetterOfPartition(int diskNumber, int partitionNumber, bool rescan, std::wstring& letter) override;
    void LastLetterOfDisk(int diskNumber, int& count, std::wstring& letter) override;
    bool IsFixedUsbDisk(int diskNumber) override { return scanner_.IsFixedUsbDisk(diskNumber); }
    bool ReadFirstSector(int diskNumber, uint8_t (&sector)[512]) override;
    bool SetLabel(const std::wstring& root, const std::wstring& label) override;
    bool FileExists(const std::wstring& path) override;
    bool CopyFileTo(const std::wstring& source, const std::wstring& target, bool overwrite) override;
    bool WriteTextFile(const std::wstring& path, const std::string& text) override;
    bool HideFile(const std::wstring& path) override;
    bool DeleteFileAt(const std::wstring& path) override;
    bool DeleteFolderTree(const std::wstring& path) override;
    std::wstring LocalTimeText() override;

private:
    UsbDiskScanner& scanner_;
};
