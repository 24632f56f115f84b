// Host driver of the FAT image builder (the same code our image builder
// runs on Windows), for the host-tool and emulator checks of its output.
// Usage: make_fat_image OUT.img FOLDER LABEL [MBR-CODE-FILE]
#include "core/fat_image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Decodes UTF-8 by the lead byte's range into one wchar_t per sequence, without checking the
// continuation bytes. For example, C3 A9 gives extra 1 and code 0xC3 & 0x1F = 3, then (3 << 6) |
// 0x29 = 0xE9. A sequence cut off by the end of the text stops early, and the outer loop then
// ends.
std::wstring FromUtf8(const std::string& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + static_cast<size_t>(k) < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
        out += static_cast<wchar_t>(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// path is a by-value copy, so each level pushes and pops its own names. Entries are sorted so the
// image layout does not depend on directory order. A folder is added before its contents, and
// files grows in the same order as the AddFile calls, because the read callback in main looks
// files up by position.
bool AddTree(core::fat::ImageBuilder& image, const fs::path& folder, std::vector<std::wstring> path,
             std::vector<fs::path>& files) {
    std::vector<fs::directory_entry> entries{fs::directory_iterator(folder), fs::directory_iterator()};
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
        path.push_back(FromUtf8(entry.path().filename().string()));
        if (entry.is_directory()) {
            if (!image.AddFolder(path) || !AddTree(image, entry.path(), path, files)) return false;
        } else {
            if (!image.AddFile(path, entry.file_size())) return false;
            files.push_back(entry.path());
        }
        path.pop_back();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 1 for too few arguments, 2 for a failed tree walk or plan, 3 for a failed write.
    if (argc < 4) return 1;
    core::fat::ImageBuilder image;
    std::vector<fs::path> files;
    std::wstring error;
    // Plan fills error on failure, but that text is not printed.
    if (!AddTree(image, argv[2], {}, files) || !image.Plan(0, FromUtf8(argv[3]), 0x5645564F, error)) {
        std::fprintf(stderr, "cannot plan the image\n");
        return 2;
    }
    std::vector<uint8_t> mbr;
    // Without a fourth argument the MBR code stays empty and is passed to Write as such.
    if (argc > 4) {
        std::ifstream in(argv[4], std::ios::binary);
        mbr.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::fstream out(argv[1], std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    // The file is sized to the whole image first, so the sink's absolute seeks land inside it and
    // regions never written read as zeros.
    fs::resize_file(argv[1], image.ImageBytes());
    auto sink = [&](uint64_t offset, const uint8_t* data, size_t size) {
        out.seekp(static_cast<std::streamoff>(offset));
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return static_cast<bool>(out);
    };
    // Reopens the host file on each call and succeeds only when exactly size bytes were read.
    auto read = [&](size_t file, uint64_t offset, uint8_t* data, size_t size) {
        std::ifstream in(files[file], std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(size));
        return static_cast<size_t>(in.gcount()) == size;
    };
    return image.Write(mbr, core::fat::BootManagerLoaderCode(), sink, read) && out.flush() ? 0 : 3;
}
