// The archive library's one export; the reader's methods guard themselves.
#include "archive_interfaces.h"
#include "export_guard.h"
#include "in_archive.h"

#include <new>

extern "C" __declspec(dllexport) HRESULT WINAPI CreateObject(const GUID* classId, const GUID* interfaceId,
                                                              void** object) {
    return ExportGuard<HRESULT>(E_FAIL, E_OUTOFMEMORY, [&]() -> HRESULT {
        // Null pointers fail before anything is written.
        if (!classId || !interfaceId || !object) return E_POINTER;
        *object = nullptr;
        // Only the 7z format class is offered.
        if (*classId != CLSID_Format7z) return CLASS_E_CLASSNOTAVAILABLE;
        if (*interfaceId != IID_IInArchive && *interfaceId != IID_IUnknown) return E_NOINTERFACE;
        auto* archive = new (std::nothrow) SevenZipInArchive;
        if (!archive) return E_OUTOFMEMORY;
        // The reference added here belongs to the caller.
        archive->AddRef();
        *object = static_cast<IInArchive*>(archive);
        return S_OK;
    });
}
