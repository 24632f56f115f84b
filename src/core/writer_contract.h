// What the program and our image writer agree on: the writer's command line,
// its window (class, title, the order of its controls), its confirmation
// window, the device entries and the texts its status shows. The program
// drives the writer's window with the messages a user's clicks produce, so
// both sides take every name and index from here.
//
//   writer command line:   "/image=FILE"
#pragma once
#include <string>
#include <vector>

namespace core::writer {

constexpr wchar_t kWindowClass[] = L"VevoreImageWriter";
constexpr wchar_t kWindowTitle[] = L"Vevore 映像写入器";
constexpr wchar_t kConfirmClass[] = L"VevoreImageWriterConfirm";
constexpr wchar_t kConfirmTitle[] = L"确认写入";

// Child windows of the main window, each kind in creation order.
constexpr int kComboBoxes = 4;
constexpr int kButtons = 6;
constexpr int kComboHiding = 0;    // what the writer does after writing; entry 0: nothing
constexpr int kComboCheck = 1;     // read-back check; entry 0: on
constexpr int kComboBlock = 2;     // write block size; entry 4 is 4 MiB
constexpr int kComboDevice = 3;    // the devices, one entry per drive letter
constexpr int kBlockEntry = 4;
constexpr int kButtonBrowse = 0, kButtonRefresh = 1, kButtonCheck = 2, kButtonStart = 3, kButtonAbout = 4,
              kButtonClose = 5;
constexpr int kStaticStatus = 3;   // the status text the program follows
// The confirmation window has exactly these four children, the first one
// confirms.
constexpr int kConfirmChildren = 4;

// The check button goes disabled when a write has failed.
constexpr wchar_t kReadyText[] = L"写入完成";
constexpr wchar_t kFailedPrefix[] = L"写入失败：";

// The device entry of a drive letter ("E:"): "U盘 E:".
std::wstring DeviceText(const std::wstring& letter);
// The drive letter of a device entry, or empty.
std::wstring LetterOfDeviceText(const std::wstring& text);

// The block sizes of the block combo box, in bytes.
const std::vector<unsigned>& BlockSizes();

struct WriterCommand {
    std::wstring image;
    bool operator==(const WriterCommand&) const = default;
};
std::wstring BuildWriterCommand(const WriterCommand& command);
bool ParseWriterCommand(const std::vector<std::wstring>& arguments, WriterCommand& command, std::wstring& error);

}  // namespace core::writer
