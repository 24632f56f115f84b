/*
 * Implements the callbacks the archive library calls during opening and extraction. The open
 * callback only answers password requests. For each item, the extract callback reads the path in
 * GetStream, refuses any path that would leave the destination, creates folders, and opens a fresh
 * output file whose stream it hands back. SetOperationResult then stamps the modified time, closes
 * the file, deletes it if the item failed, and applies its stored attributes. Per-item state lives
 * in fields that each item overwrites, so it relies on the order GetStream, PrepareOperation,
 * SetOperationResult. Problems are kept in errorCode and in counters that ExtractAll reads
 * afterwards.
 */
#include "resources/archive_callbacks.h"

#include "safe_file_name.h"

#include "base/text_store.h"

namespace {

// Nulling *out first means the caller never sees a stale pointer. With no password defined,
// E_ABORT stops the operation instead of trying an empty password.
HRESULT CopyPassword(bool defined, const std::wstring& password, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!defined) return E_ABORT;
    *out = SysAllocString(password.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

void CreateFoldersAlong(std::wstring path) {
    // Example: "d\a\b" becomes "d\a\b\", and CreateDirectoryW is called for "d\", "d\a\" and
    // "d\a\b\". Folders that already exist just fail, and the walk goes on.
    const wchar_t separator = GetText(lit::kPathSeparator)[0];
    if (path.empty() || path.back() != separator) path += separator;
    for (size_t at = path.find(separator); at != std::wstring::npos; at = path.find(separator, at + 1)) {
        CreateDirectoryW(path.substr(0, at + 1).c_str(), nullptr);
    }
}

bool IsContainedItemPath(const std::wstring& itemPath) { return filenames::IsSafeRelativePath(itemPath); }

HRESULT ArchiveOpenCallBack::QueryInterface(REFIID iid, void** object) {
    ICryptoGetTextPassword* password = this;
    // IUnknown and the password interface both map to the same base pointer, so a query for either
    // gives one identity.
    const InterfaceEntry entries[] = {{&IID_IUnknown, password}, {&IID_ICryptoGetTextPassword, password}};
    return AnswerQueryInterface(iid, object, entries);
}

ULONG ArchiveOpenCallBack::Release() { return ReleaseReference(this, refCount); }

HRESULT ArchiveOpenCallBack::SetTotal(const UINT64*, const UINT64*) { return S_OK; }

HRESULT ArchiveOpenCallBack::SetCompleted(const UINT64*, const UINT64*) { return S_OK; }

HRESULT ArchiveOpenCallBack::CryptoGetTextPassword(BSTR* out) { return CopyPassword(passwordDefined, password, out); }

// An output still open, from an item whose result never came, is released before the archive
// reference is dropped.
ArchiveExtractCallBack::~ArchiveExtractCallBack() {
    ReleaseOutput();
    if (archive) archive->Release();
}

HRESULT ArchiveExtractCallBack::QueryInterface(REFIID iid, void** object) {
    ICryptoGetTextPassword* password = this;
    const InterfaceEntry entries[] = {{&IID_IUnknown, password}, {&IID_ICryptoGetTextPassword, password}};
    return AnswerQueryInterface(iid, object, entries);
}

ULONG ArchiveExtractCallBack::Release() { return ReleaseReference(this, refCount); }

// AddRef comes before Release, so passing the archive already held does not free it in the middle
// of the swap.
void ArchiveExtractCallBack::SetArchive(IInArchive* newArchive) {
    if (newArchive) newArchive->AddRef();
    if (archive) archive->Release();
    archive = newArchive;
}

void ArchiveExtractCallBack::ReleaseOutput() {
    if (currentOutputRef) currentOutputRef->Release();
    currentOutputRef = nullptr;
    currentOutput = nullptr;
}

HRESULT ArchiveExtractCallBack::SetTotal(UINT64 total) {
    // The 64-bit total is split into low and high 32-bit halves for the plain function callback.
    if (onTotal) onTotal(static_cast<UINT32>(total), static_cast<UINT32>(total >> 32));
    return S_OK;
}

HRESULT ArchiveExtractCallBack::SetCompleted(const UINT64* completeValue) {
    if (onProgress && completeValue) {
        onProgress(static_cast<UINT32>(*completeValue), static_cast<UINT32>(*completeValue >> 32));
    }
    return S_OK;
}

HRESULT ArchiveExtractCallBack::ReadItemProperties(UINT32 index) {
    PROPVARIANT value;
    PropVariantInit(&value);
    // Each property may be absent (VT_EMPTY) or have its one expected type. Any other type fails
    // the item with E_FAIL.
    HRESULT hr = archive->GetProperty(index, kpidAttrib, &value);
    if (hr != S_OK) return hr;
    if (value.vt != VT_EMPTY && value.vt != VT_UI4) return E_FAIL;
    attributesDefined = value.vt == VT_UI4;
    if (attributesDefined) attributes = value.ulVal;

    // Reinitialising before each GetProperty is enough here, because the accepted earlier types
    // hold plain values with nothing to free.
    PropVariantInit(&value);
    if ((hr = archive->GetProperty(index, kpidIsDir, &value)) != S_OK) return hr;
    if (value.vt != VT_EMPTY && value.vt != VT_BOOL) return E_FAIL;
    isFolder = value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;

    PropVariantInit(&value);
    if ((hr = archive->GetProperty(index, kpidMTime, &value)) != S_OK) return hr;
    if (value.vt != VT_EMPTY && value.vt != VT_FILETIME) return E_FAIL;
    modifiedTimeDefined = value.vt == VT_FILETIME;
    if (modifiedTimeDefined) modifiedTime = value.filetime;

    PropVariantInit(&value);
    if ((hr = archive->GetProperty(index, kpidSize, &value)) != S_OK) return hr;
    const VARTYPE t = value.vt;
    // Size is only type-checked; its value is not stored.
    if (t != VT_EMPTY && t != VT_UI1 && t != VT_UI2 && t != VT_UI4 && t != VT_UI8) return E_FAIL;
    return S_OK;
}

HRESULT ArchiveExtractCallBack::OpenItemFile() {
    // An existing file is replaced. Its attributes are cleared first so a read-only file can be
    // deleted, and failure at either step aborts the whole extraction.
    const DWORD existing = GetFileAttributesW(fullPath.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if (!SetFileAttributesW(fullPath.c_str(), 0) || !DeleteFileW(fullPath.c_str())) {
            errorCode = kReplaceFailed;
            return E_ABORT;
        }
    }
    auto* stream = new OutFileStream;
    // The callback's own reference is taken here and later held through currentOutputRef. When the
    // create fails, that reference is dropped.
    stream->AddRef();
    stream->fileHandle = CreateFileW(fullPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream->fileHandle == INVALID_HANDLE_VALUE) {
        stream->fileHandle = nullptr;
        errorCode = kCreateFailed;
        stream->Release();
        return E_ABORT;
    }
    currentOutput = stream;
    currentOutputRef = stream;
    return S_OK;
}

HRESULT ArchiveExtractCallBack::GetStream(UINT32 index, ISequentialOutStream** outStream, INT32 askExtractMode) {
    if (!outStream) return E_POINTER;
    *outStream = nullptr;
    // The previous item's stream is dropped first, so at most one output is open at a time.
    ReleaseOutput();
    if (!archive) return E_FAIL;
    PROPVARIANT value;
    PropVariantInit(&value);
    HRESULT hr = archive->GetProperty(index, kpidPath, &value);
    if (hr != S_OK) return hr;
    // An item with no stored path gets a stored default name.
    if (value.vt == VT_EMPTY) {
        itemPath = GetText(lit::kContentItemName);
    } else if (value.vt == VT_BSTR) {
        itemPath = value.bstrVal ? value.bstrVal : L"";
        PropVariantClear(&value);
    } else {
        PropVariantClear(&value);
        return E_FAIL;
    }
    // For test or skip modes only the path is read. No stream is given, so nothing is written.
    if (askExtractMode != kAskExtract) return S_OK;
    if ((hr = ReadItemProperties(index)) != S_OK) return hr;

    // An item may only land below the destination; a hostile path is
    // skipped (no stream) and the rest of the archive still extracts.
    if (!IsContainedItemPath(itemPath)) {
        // errorCode keeps the last problem seen. Clearing fullPath and attributesDefined means
        // SetOperationResult neither deletes a file nor sets attributes for this item.
        errorCode = kUnsafePathRefused;
        ++refusedItems;
        fullPath.clear();
        attributesDefined = false;
        return S_OK;
    }
    const size_t lastSeparator = itemPath.rfind(GetText(lit::kPathSeparator)[0]);
    // Parent folders come first. Example: item "x\y\f.txt" creates "x\" and "x\y\" under the
    // destination.
    if (lastSeparator != std::wstring::npos) CreateFoldersAlong(destinationFolder + itemPath.substr(0, lastSeparator));
    fullPath = destinationFolder + itemPath;
    // A folder item is created on disk and answered with S_OK and a null stream.
    if (isFolder) {
        CreateFoldersAlong(fullPath);
        return S_OK;
    }
    if ((hr = OpenItemFile()) != S_OK) return hr;
    // One extra reference goes to the caller. The callback keeps its own reference until
    // ReleaseOutput.
    currentOutputRef->AddRef();
    *outStream = currentOutputRef;
    return S_OK;
}

HRESULT ArchiveExtractCallBack::PrepareOperation(INT32 askExtractMode) {
    extractMode = askExtractMode == kAskExtract;
    return S_OK;
}

HRESULT ArchiveExtractCallBack::SetOperationResult(INT32 operationResult) {
    if (onResult) onResult(operationResult);
    if (currentOutput) {
        // The time is set before CloseHandle, while the handle is still open.
        if (modifiedTimeDefined) SetFileTime(currentOutput->fileHandle, nullptr, nullptr, &modifiedTime);
        HANDLE handle = currentOutput->fileHandle;
        // The handle is cleared before it is closed, so the stream's destructor does not close it
        // a second time.
        currentOutput->fileHandle = nullptr;
        if (!CloseHandle(handle)) {
            const HRESULT hr = HresultFromLastError();
            ReleaseOutput();
            return hr;
        }
        ReleaseOutput();
    }
    // Only a file that was being extracted is deleted. Folders are left, and so are refused items,
    // whose fullPath is empty.
    if (extractMode && operationResult != kResultOk && !fullPath.empty() && !isFolder) {
        // A damaged item is not a tool: nothing of it stays.
        DeleteFileW(fullPath.c_str());
        errorCode = kItemDamaged;
        ++damagedItems;
        return S_OK;
    }
    // Attributes are applied last, after the handle is closed, so a read-only attribute cannot
    // block the earlier steps.
    if (extractMode && attributesDefined && !fullPath.empty()) SetFileAttributesW(fullPath.c_str(), attributes);
    return S_OK;
}

HRESULT ArchiveExtractCallBack::CryptoGetTextPassword(BSTR* out) {
    // A missing password is recorded, so ExtractAll can report it rather than the generic failure.
    if (!passwordDefined) errorCode = kPasswordMissing;
    return CopyPassword(passwordDefined, password, out);
}
