/*
 * Loads the archive library, creates a 7z reader and the stream and callback objects, and extracts
 * everything into a folder. Load must return kReady before ExtractAll. Each object is held through
 * one reference on its interface pointer, and the class pointer beside it gives access to fields.
 * Unload, which the destructor also runs, releases every object, the archive among them, before it
 * frees the module that the archive's code comes from.
 */
#include "resources/archive_extractor.h"

#include "base/text_store.h"

template <typename T>
static void ReleaseRef(T*& ref) {
    if (ref) ref->Release();
    ref = nullptr;
}

int ArchiveExtractor::Load(const std::wstring& libraryPath) {
    HMODULE loaded = LoadLibraryW(libraryPath.c_str());
    if (!loaded) return kLibraryNotLoaded;
    // Loading again replaces the module only when the old one could be freed. Otherwise the old
    // module stays and the new reference is dropped.
    if (!module || FreeLibrary(module)) {
        module = loaded;
    } else {
        FreeLibrary(loaded);  // the old module stays; drop the extra reference
    }
    auto create = reinterpret_cast<CreateObjectFunc>(
        reinterpret_cast<void*>(GetProcAddress(module, GetTextA(lita::kCreateObjectEntry))));
    if (!create) return kNoCreateObject;
    // Objects from an earlier Load are released before new ones are created.
    ReleaseObjects();
    if (create(&CLSID_Format7z, &IID_IInArchive, reinterpret_cast<void**>(&archive)) != S_OK || !archive) {
        archive = nullptr;
        return kCreateObjectFailed;
    }
    stream = new InFileStream;
    // The class pointer is used for field access only; the reference is held through the interface
    // pointer.
    streamRef = stream;
    streamRef->AddRef();
    openCallback = new ArchiveOpenCallBack;
    openCallbackRef = openCallback;
    openCallbackRef->AddRef();
    extractCallback = new ArchiveExtractCallBack;
    extractCallbackRef = extractCallback;
    extractCallbackRef->AddRef();
    return kReady;
}

int ArchiveExtractor::ExtractAll(const std::wstring& destinationFolder) {
    if (!archive || !extractCallback) return ArchiveExtractCallBack::kExtractFailed;
    extractCallback->SetArchive(archive);
    std::wstring folder = destinationFolder;
    const wchar_t* separator = GetText(lit::kPathSeparator);
    // The separator is appended so that item paths can be joined straight onto the folder.
    if (!folder.empty() && folder.back() != separator[0]) folder += separator;
    extractCallback->destinationFolder = folder;
    extractCallback->onTotal = nullptr;
    extractCallback->onProgress = nullptr;
    extractCallback->onResult = nullptr;
    // A null index list with a count of 0xFFFFFFFF asks for every item, and test mode 0 means a
    // real extraction.
    const HRESULT hr = archive->Extract(nullptr, 0xFFFFFFFFu, 0, extractCallbackRef);
    // Items refused for their path or removed as damaged leave the
    // extraction incomplete.
    if (hr == S_OK && extractCallback->refusedItems == 0 && extractCallback->damagedItems == 0) return 0;
    // Even when the library reports success, refused or damaged items make this return the
    // callback's last error code.
    if (extractCallback->errorCode) return extractCallback->errorCode;
    return ArchiveExtractCallBack::kExtractFailed;
}

void ArchiveExtractor::ReleaseObjects() {
    ReleaseRef(extractCallbackRef);
    extractCallback = nullptr;
    ReleaseRef(openCallbackRef);
    openCallback = nullptr;
    ReleaseRef(streamRef);
    stream = nullptr;
    ReleaseRef(archive);
}

void ArchiveExtractor::Unload() {
    ReleaseObjects();
    if (module && FreeLibrary(module)) module = nullptr;
}
