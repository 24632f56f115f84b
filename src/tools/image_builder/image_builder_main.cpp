// vimage: a bootable FAT32 disk image of a folder (core/fat_image.h), with
// its volume label; the MBR boot code comes from a file (syslinux's mbr.bin
// in the tool archive). The image is written to a file only, never a disk.
#include "common/tool_runtime.h"
#include "core/fat_image.h"
#include "core/tool_grammar.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Owns a Win32 handle and closes it when it goes out of scope; copying is deleted so the handle is
// closed once.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    bool Ok() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Positions from the start of the file, so each write or read is independent of the one before.
bool Seek(HANDLE file, uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

// Adds a folder's files and folders, in name order; links are not followed.
bool AddTree(core::fat::ImageBuilder& image, const std::wstring& folder, std::vector<std::wstring>& path,
             std::vector<std::wstring>& files) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    // An empty search result counts as success with nothing added; any other search error fails
    // the tree.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    bool ok = true;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        // The path holds one name per level and is pushed before and popped after each entry, so
        // it always mirrors the current depth.
        path.push_back(name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The folder is added before its contents and a failure inside stops the whole walk.
            ok = image.AddFolder(path) && AddTree(image, folder + L"\\" + name, path, files);
        } else {
            uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            ok = image.AddFile(path, size);
            // The read callback finds a file by its index here, so this list keeps the order in
            // which files were added.
            files.push_back(folder + L"\\" + name);
        }
        if (!ok) tools::PrintError(L"cannot take " + folder + L"\\" + name + L"\n");
        path.pop_back();
    } while (ok && FindNextFileW(search, &found));
    FindClose(search);
    return ok;
}

int Build(tools::ToolContext& context) {
    core::tools::ImageCommand command;
    if (int code = tools::ParseArguments(context, command)) return code;
    core::fat::ImageBuilder image;
    std::vector<std::wstring> path, files;
    std::wstring error;
    if (!AddTree(image, command.folder, path, files)) return tools::Fail(core::tools::kExitBadArguments, L"bad folder");
    // The size is in MB: 64 << 20 gives 67108864 bytes. The OR with 1 keeps the tick value from
    // being zero.
    if (!image.Plan(static_cast<uint64_t>(command.sizeMB) << 20, command.label, GetTickCount() | 1u, error))
        return tools::Fail(core::tools::kExitLayout, error);
    std::vector<uint8_t> mbr;
    if (!command.codeFile.empty()) {
        std::ifstream in(command.codeFile.c_str(), std::ios::binary);
        mbr.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Without a code file the vector stays empty; with one, fewer than 440 bytes is refused.
        if (mbr.size() < 440) return tools::Fail(core::tools::kExitBadArguments, L"boot code must be 440 bytes or more");
    }
    // CREATE_ALWAYS replaces any existing file, and a share mode of 0 keeps others out while it is
    // written.
    Handle out(CreateFileW(command.output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The file is sized to the whole image first, so writes may land at any offset.
    if (!out.Ok() || !Seek(out.Get(), image.ImageBytes()) || !SetEndOfFile(out.Get()))
        return tools::Fail(core::tools::kExitIo, L"cannot make " + command.output);
    auto sink = [&](uint64_t offset, const uint8_t* data, size_t size) {
        DWORD done = 0;
        return Seek(out.Get(), offset) && WriteFile(out.Get(), data, static_cast<DWORD>(size), &done, nullptr) && done == size;
    };
    auto read = [&](size_t file, uint64_t offset, uint8_t* data, size_t size) {
        // Each read opens the source file again and closes it when it returns.
        Handle in(CreateFileW(files[file].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        DWORD done = 0;
        return in.Ok() && Seek(in.Get(), offset) && ReadFile(in.Get(), data, static_cast<DWORD>(size), &done, nullptr) &&
               done == size;
    };
    if (!image.Write(mbr, core::fat::BootManagerLoaderCode(), sink, read)) return tools::Fail(core::tools::kExitIo, L"the image could not be written");
    // The size is shown in whole MB, rounded down by the shift.
    tools::Print(command.output + L" " + std::to_wstring(image.ImageBytes() >> 20) + L" MB\n");
    return core::tools::kExitOk;
}

}  // namespace

int wmain() { return tools::RunTool(L"vimage", Build); }
