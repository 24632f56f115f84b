// vevore-cli verbs over the embedded resources: the ZIP reader, the
// resource cipher, the archive library and the program's own resources.
#include "cli/cli_verbs.h"
#include "resources/archive_extractor.h"
#include "resources/resource_loader.h"
#include "base/file_utils.h"
#include "base/text_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The whole file in a malloc'd block (for containers that take ownership).
uint8_t* ReadWholeFile(const std::wstring& path, int32_t& size) {
    // The file is opened in binary mode so bytes are read without newline translation.
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file also returns null, so it counts as unreadable. The limit 0x7FFFFFEF plus the
    // 16 spare bytes is 0x7FFFFFFF, which keeps the size within int32_t.
    if (bytes.empty() || bytes.size() > 0x7FFFFFEF) return nullptr;
    // The 16 bytes past the data are left uninitialised, and size reports only the data.
    auto* block = static_cast<uint8_t*>(std::malloc(bytes.size() + 16));
    if (!block) return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    size = static_cast<int32_t>(bytes.size());
    return block;
}

// Loads a file into a container that owns its bytes; says why not.
bool LoadFile(const std::wstring& path, CResourceFile& container) {
    int32_t size = 0;
    uint8_t* bytes = ReadWholeFile(path, size);
    if (!bytes) {
        CliErr(L"cannot read " + path);
        return false;
    }
    // The malloc'd block is handed to the container, which owns it from here. Success is read from
    // the container's loaded flag, not from the read alone.
    container.Attach(bytes, size, 0);
    return container.loaded != 0;
}

bool WriteBytes(const std::wstring& path, const uint8_t* data, size_t size) {
    // An existing file at path is truncated. The return value is the stream's state after the
    // write.
    std::ofstream out(path.c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

bool OpenZip(const std::wstring& path, CResourceZip& zip) {
    // LoadFile's result is ignored; zipHandle alone decides success. A file that cannot be read
    // therefore reports both "cannot read" and "not a readable ZIP archive".
    LoadFile(path, zip);  // the container's Attach opens the reader
    if (zip.zipHandle) return true;
    CliErr(L"not a readable ZIP archive: " + path);
    return false;
}

int RunZipList(const CliArgs& args) {
    CResourceZip zip;
    if (!OpenZip(args[0], zip)) return 1;
    ZipEntryInfo info;
    // Entry -1 asks for the archive's totals, and the entry count comes back in info.index.
    zip.GetEntry(-1, info);
    const int32_t count = info.index;
    for (int32_t i = 0; i < count; ++i) {
        // Entries that cannot be read are skipped, so the printed indices can have gaps.
        if (!zip.GetEntry(i, info)) continue;
        wchar_t line[400];
        // Each line holds the index, the name, the attributes as eight hex digits, the compressed
        // size and the uncompressed size, separated by tabs.
        std::swprintf(line, 400, L"%d\t%ls\t%08X\t%d\t%d", i, reinterpret_cast<const wchar_t*>(info.name),
                      info.attributes, info.compressedSize, info.uncompressedSize);
        CliOut(line);
    }
    return 0;
}

int RunZipGet(const CliArgs& args) {
    CResourceZip zip;
    if (!OpenZip(args[0], zip)) return 1;
    int32_t size = 0;
    // The match is on the end of the entry name. The returned buffer is released with free below,
    // whether or not the write succeeds.
    uint8_t* bytes = LoadAssetFrom(zip, args[1].c_str(), &size);
    if (!bytes) {
        CliErr(L"no file entry ends with " + args[1]);
        return 1;
    }
    const bool written = WriteBytes(args[2], bytes, static_cast<size_t>(size));
    std::free(bytes);
    if (!written) CliErr(L"cannot write " + args[2]);
    return written ? 0 : 1;
}

int RunDecipherFile(const CliArgs& args) {
    CResourceDecrypt container;
    if (!LoadFile(args[1], container)) return 1;
    uint8_t key[16];
    // The passphrase is the first argument and yields a 16-byte key. IN and OUT follow it.
    ResourceKeyFromPassphrase(args[0], key);
    // Deciphering works on the container's own buffer. The data and size it leaves behind are what
    // gets written out.
    if (!container.Decrypt(container.data, container.size, key)) {
        CliErr(L"deciphering failed");
        return 1;
    }
    if (!WriteBytes(args[2], container.data, static_cast<size_t>(container.size))) {
        CliErr(L"cannot write " + args[2]);
        return 1;
    }
    return 0;
}

int Run7zExtract(const CliArgs& args) {
    CResourceFile archiveBytes;
    // archiveBytes is declared before the extractor, so it is destroyed after it. The extractor's
    // memory stream points into these bytes.
    if (!LoadFile(args[1], archiveBytes)) return 1;
    ArchiveExtractor extractor;
    int result = extractor.Load(args[0]);
    if (result != ArchiveExtractor::kReady) {
        CliErr(L"archive library not usable: load result " + std::to_wstring(result));
        // The library's load result is passed on unchanged as the exit code.
        return result;
    }
    extractor.stream->memoryBase = archiveBytes.data;
    extractor.stream->size = static_cast<uint32_t>(archiveBytes.size);
    // Base and size are set before memory mode is switched on. The size is narrowed to 32 bits.
    extractor.stream->memoryMode = 1;
    const HRESULT opened = extractor.archive->Open(extractor.streamRef, nullptr, extractor.openCallbackRef);
    if (opened != S_OK) {
        wchar_t text[120];
        // E_NOTIMPL gets an extra note about the compression method. Any other refusal shows only
        // its code, and both exit with 6.
        std::swprintf(text, 120, L"archive refused (0x%08lX%ls)", static_cast<unsigned long>(opened),
                      opened == E_NOTIMPL ? L": unsupported compression method" : L"");
        CliErr(text);
        return 6;
    }
    result = extractor.ExtractAll(args[2]);
    // The extraction result is also the exit code, so 0 means every entry was extracted.
    if (result != 0) CliErr(L"extraction failed: " + std::to_wstring(result));
    return result;
}

int RunResources(const CliArgs& args) {
    // The result of creating the folder is ignored. If it fails, each file write fails and is
    // counted below.
    CreateFolderTree(args[0]);
    const std::wstring folder = args[0] + GetText(lit::kPathSeparator);
    struct Embedded {
        UINT id;
        const wchar_t* key;
        const wchar_t* file;
    } const embedded[] = {
        {kToolArchiveResource, GetText(lit::kResourceKey), L"145-tools.7z"},
        {kSkinArchiveResource, GetText(lit::kSkinKey), L"147-skin.zip"},
        {kArchiveLibraryResource, GetText(lit::kResourceKey), L"155-archive-library.dll"},
    };
    int failures = 0;
    // A failed resource does not stop the rest. Each file that is written prints its path, and any
    // failure makes the exit code 1.
    for (const Embedded& item : embedded) {
        CResourceFile container;
        if (!LoadEncipheredResource(container, item.id, item.key) ||
            !WriteBytes(folder + item.file, container.data, static_cast<size_t>(container.size))) {
            CliErr(L"resource " + std::to_wstring(item.id) + L" not written");
            ++failures;
            continue;
        }
        CliOut(folder + item.file);
    }
    return failures ? 1 : 0;
}

const CliVerbRegistrar kZipList{L"zip-list", L"ZIPFILE", 1, 1, &RunZipList};
const CliVerbRegistrar kZipGet{L"zip-get", L"ZIPFILE NAME OUTFILE", 3, 3, &RunZipGet};
const CliVerbRegistrar kDecipherFile{L"decipher-file", L"PASSPHRASE IN OUT", 3, 3, &RunDecipherFile};
const CliVerbRegistrar k7zExtract{L"7z-extract", L"LIBRARY ARCHIVE DEST", 3, 3, &Run7zExtract};
const CliVerbRegistrar kResources{L"resources", L"DEST", 1, 1, &RunResources};

}  // namespace
