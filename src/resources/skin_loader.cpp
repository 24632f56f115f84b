/*
 * Serves skin archive entries by name to any thread. The name's separator character is first
 * swapped for the archive's. The lookup then runs on the installed archive under one mutex, since
 * LoadAssetFrom rewrites the archive's match mode, index and pattern. LoadSkinImage copies the
 * entry into movable global memory and decodes a GDI+ picture from a stream over it.
 */
#include "resources/skin_loader.h"

#include "resources/resource_loader.h"

#include "base/text_store.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Lookups share the archive's search state, so they take turns.
std::mutex g_lookup;
CResourceZip* g_archive = nullptr;

std::wstring ArchiveName(const wchar_t* name) {
    std::wstring entry = name;
    const wchar_t* from = GetText(lit::kSkinNameSeparator);
    const wchar_t* to = GetText(lit::kSkinArchiveSeparator);
    // Only the first character of each separator text is used.
    for (auto& ch : entry)
        if (ch == from[0]) ch = to[0];
    return entry;
}

}  // namespace

void SetSkinArchive(CResourceZip* archive) {
    std::lock_guard<std::mutex> lock(g_lookup);
    g_archive = archive;
}

unsigned char* LoadSkinEntry(const wchar_t* name, DWORD* size) {
    if (!name) return nullptr;
    std::wstring entry = ArchiveName(name);
    // The name is built before the lock, and the lock covers both the check of g_archive and the
    // whole lookup.
    std::lock_guard<std::mutex> lock(g_lookup);
    if (!g_archive) return nullptr;
    int32_t found = 0;
    unsigned char* bytes = LoadAssetFrom(*g_archive, entry.c_str(), &found);
    if (bytes && size) *size = static_cast<DWORD>(found);
    return bytes;
}

Gdiplus::Image* LoadSkinImage(const wchar_t* name) {
    DWORD size = 0;
    unsigned char* bytes = LoadSkinEntry(name, &size);
    if (!bytes) return nullptr;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    void* target = memory ? GlobalLock(memory) : nullptr;
    if (!target) {
        if (memory) GlobalFree(memory);
        std::free(bytes);
        return nullptr;
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(memory);
    std::free(bytes);
    IStream* stream = nullptr;
    // TRUE hands the memory to the stream, which frees it on its last release. If creation fails,
    // the memory is still ours and is freed here.
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
        GlobalFree(memory);
        return nullptr;
    }
    // The picture keeps its own reference to the stream.
    Gdiplus::Image* image = Gdiplus::Image::FromStream(stream);
    stream->Release();
    // A picture that failed to decode is deleted, so callers see only null.
    if (image && image->GetLastStatus() != Gdiplus::Ok) {
        delete image;
        image = nullptr;
    }
    return image;
}
