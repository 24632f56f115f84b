/*
 * Implements the IInArchive object over the sevenzip decoder. Open parses the header through a
 * StreamSource and refuses any folder the decoder cannot run, and GetProperty answers item
 * properties from the parsed archive. Extract walks the requested items, decodes each item's
 * folder on first use and keeps only that one folder's bytes cached between items. Decoder errors
 * become HRESULTs for Open and per-item operation results for Extract. Close, a new Open and the
 * end of Extract all drop the cache.
 */
#include "in_archive.h"

#include "export_guard.h"

#include <vector>

namespace {

// Random access through the caller's IInStream; reads ask for exactly the
// bytes that exist, as the program's memory stream requires.
class StreamSource : public sevenzip::ByteSource {
public:
    explicit StreamSource(IInStream* stream) : stream_(stream) {
        UINT64 end = 0;
        // If the seek fails, size_ stays 0 and every nonempty read is refused.
        if (stream_->Seek(0, STREAM_SEEK_END, &end) == S_OK) size_ = end;
    }
    uint64_t Size() override { return size_; }
    bool ReadAt(uint64_t offset, void* out, size_t size) override {
        // Checked before seeking, in a form where offset + size cannot wrap.
        if (offset > size_ || size > size_ - offset) return false;
        if (stream_->Seek(static_cast<INT64>(offset), STREAM_SEEK_SET, nullptr) != S_OK) return false;
        auto* at = static_cast<uint8_t*>(out);
        while (size > 0) {
            // Reads go in parts of at most 16 MiB to fit the UINT32 count. A read that returns no
            // bytes fails instead of looping forever, and one that claims more bytes than were
            // asked for is refused.
            const UINT32 part = size > (1u << 24) ? (1u << 24) : static_cast<UINT32>(size);
            UINT32 done = 0;
            if (stream_->Read(at, part, &done) != S_OK || done == 0 || done > part) return false;
            at += done;
            size -= done;
        }
        return true;
    }

private:
    IInStream* stream_;
    uint64_t size_ = 0;
};

// Only a missing signature maps to S_FALSE; every header, size or read problem becomes E_FAIL.
HRESULT OpenResult(sevenzip::Status status) {
    switch (status) {
        case sevenzip::Status::kOk: return S_OK;
        case sevenzip::Status::kNotArchive: return S_FALSE;
        case sevenzip::Status::kUnsupported: return E_NOTIMPL;
        case sevenzip::Status::kOutOfMemory: return E_OUTOFMEMORY;
        default: return E_FAIL;
    }
}

// Read, size and header problems all count as data errors for the item.
INT32 OperationResult(sevenzip::Status status) {
    switch (status) {
        case sevenzip::Status::kOk: return kResultOk;
        case sevenzip::Status::kUnsupported: return kResultUnsupportedMethod;
        case sevenzip::Status::kCrcError: return kResultCrcError;
        default: return kResultDataError;
    }
}

// Windows attribute bits; archives made on Unix add the mode above bit 16
// behind the 0x8000 marker, which Windows must not see.
UINT32 WindowsAttributes(uint32_t stored) { return (stored & 0x8000) ? (stored & 0x7FFF) : (stored & 0xFFFF); }

// Each exported body that can fail runs through ExportGuard, with E_FAIL and E_OUTOFMEMORY given
// as its fallback results.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
    return ExportGuard<HRESULT>(E_FAIL, E_OUTOFMEMORY, static_cast<Body&&>(body));
}

}  // namespace

HRESULT SevenZipInArchive::QueryInterface(REFIID iid, void** object) {
    const InterfaceEntry entries[] = {{&IID_IUnknown, this}, {&IID_IInArchive, this}};
    return AnswerQueryInterface(iid, object, entries);
}

ULONG SevenZipInArchive::Release() { return ReleaseReference(this, refCount_); }

HRESULT SevenZipInArchive::Open(IInStream* stream, const UINT64*, IArchiveOpenCallback*) {
    const HRESULT result = Guarded([&]() -> HRESULT {
        // Close first releases any stream and data from an earlier Open, so a failed Open leaves
        // the object closed.
        Close();
        if (!stream) return E_INVALIDARG;
        StreamSource source(stream);
        sevenzip::Status status = sevenzip::OpenArchive(source, sevenzip::Limits{}, archive_);
        // Refuse at once what we could not decode later.
        for (size_t i = 0; status == sevenzip::Status::kOk && i < archive_.folders.size(); ++i) {
            status = sevenzip::CheckFolderSupported(archive_.folders[i]);
        }
        if (status != sevenzip::Status::kOk) {
            archive_ = sevenzip::Archive{};
            return OpenResult(status);
        }
        stream_ = stream;
        // The stream is kept for later extraction, so a reference is taken here; Close releases
        // it.
        stream_->AddRef();
        opened_ = true;
        return S_OK;
    });
    // This covers an exit through the guard's fallback, where the body's own reset never ran.
    if (!opened_) archive_ = sevenzip::Archive{};  // nothing half read stays behind a failure
    return result;
}

HRESULT SevenZipInArchive::Close() {
    return Guarded([&]() -> HRESULT {
        if (stream_) stream_->Release();
        stream_ = nullptr;
        archive_ = sevenzip::Archive{};
        opened_ = false;
        decodedFolder_ = -1;
        sevenzip::Buffer none;
        folderData_.Swap(none);
        return S_OK;
    });
}

HRESULT SevenZipInArchive::GetNumberOfItems(UINT32* numItems) {
    if (!numItems) return E_POINTER;
    *numItems = static_cast<UINT32>(archive_.items.size());
    return S_OK;
}

HRESULT SevenZipInArchive::GetProperty(UINT32 index, PROPID propId, PROPVARIANT* value) {
    return Guarded([&]() -> HRESULT {
        if (!value) return E_POINTER;
        // The value is initialized first, so every return, error or not, leaves either an empty
        // value or a filled one.
        PropVariantInit(value);
        if (index >= archive_.items.size()) return E_INVALIDARG;
        const sevenzip::Item& item = archive_.items[index];
        switch (propId) {
            case kpidPath: {
                // An empty name leaves the value empty instead of allocating an empty string.
                if (item.name.empty()) return S_OK;
                std::wstring path(item.name.begin(), item.name.end());
                // Stored paths use '/' as the separator; the caller gets '\\'.
                for (auto& c : path) c = c == L'/' ? L'\\' : c;
                value->bstrVal = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
                if (!value->bstrVal) return E_OUTOFMEMORY;
                value->vt = VT_BSTR;
                return S_OK;
            }
            case kpidIsDir:
                value->vt = VT_BOOL;
                value->boolVal = item.isDir ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            case kpidSize:
                value->vt = VT_UI8;
                value->uhVal.QuadPart = item.size;
                return S_OK;
            case kpidAttrib:
                if (!item.attribDefined) return S_OK;
                value->vt = VT_UI4;
                value->ulVal = WindowsAttributes(item.attrib);
                return S_OK;
            case kpidMTime:
                if (!item.mtimeDefined) return S_OK;
                value->vt = VT_FILETIME;
                // mtime is split into its low and high 32-bit halves.
                value->filetime.dwLowDateTime = static_cast<DWORD>(item.mtime);
                value->filetime.dwHighDateTime = static_cast<DWORD>(item.mtime >> 32);
                return S_OK;
            // Properties this object does not report come back empty with S_OK.
            default:
                return S_OK;
        }
    });
}

sevenzip::Status SevenZipInArchive::PrepareFolder(int32_t folder) {
    // The status is cached with the folder, so after a failure the other items of that folder get
    // the same error without decoding again.
    if (folder == decodedFolder_) return decodedStatus_;
    sevenzip::Buffer none;
    // The previous folder's bytes are freed before decoding, so two folders are never held at the
    // same time.
    folderData_.Swap(none);
    StreamSource source(stream_);
    decodedFolder_ = folder;
    decodedStatus_ = sevenzip::DecodeFolder(source, archive_, static_cast<size_t>(folder), sevenzip::Limits{}, folderData_);
    return decodedStatus_;
}

HRESULT SevenZipInArchive::WriteAll(ISequentialOutStream* out, const uint8_t* data, uint64_t size) {
    while (size > 0) {
        // Writes go in 32 MiB parts; a write that takes no bytes returns E_FAIL instead of
        // spinning.
        const UINT32 part = size > 0x2000000u ? 0x2000000u : static_cast<UINT32>(size);
        UINT32 done = 0;
        HRESULT hr = out->Write(data, part, &done);
        if (hr != S_OK) return hr;
        if (done == 0 || done > part) return E_FAIL;
        data += done;
        size -= done;
    }
    return S_OK;
}

HRESULT SevenZipInArchive::ExtractItem(UINT32 index, INT32 askMode, IArchiveExtractCallback* callback, bool& failed) {
    // Extract has already checked index against the item count before calling this.
    const sevenzip::Item& item = archive_.items[index];
    ISequentialOutStream* out = nullptr;
    HRESULT hr = callback->GetStream(index, &out, askMode);
    if (hr != S_OK) {
        // A stream handed back together with an error is still released.
        if (out) out->Release();
        return hr;
    }
    // Without a stream only items that carry data are skipped; a folder or
    // an empty file is still "extracted", so the caller sets its attributes.
    if (!out && askMode == kAskExtract && item.hasStream) askMode = kAskSkip;
    hr = callback->PrepareOperation(askMode);

    // Decoding waits until someone wants the bytes.
    sevenzip::Status status = sevenzip::Status::kOk;
    const uint8_t* data = nullptr;
    // Test mode also decodes and checks the CRC; only skipped items and items without data decode
    // nothing.
    if (hr == S_OK && item.hasStream && askMode != kAskSkip) {
        status = PrepareFolder(item.folder);
        // The item must lie inside the decoded folder; a header that places it beyond the end is
        // corrupt.
        if (status == sevenzip::Status::kOk && item.offsetInFolder + item.size > folderData_.size()) {
            status = sevenzip::Status::kCorruptHeader;
        }
        if (status == sevenzip::Status::kOk) data = folderData_.data() + item.offsetInFolder;
        // The CRC covers only the item's own bytes, not the whole folder.
        if (data && item.crcDefined && sevenzip::Crc32(data, static_cast<size_t>(item.size)) != item.crc) {
            status = sevenzip::Status::kCrcError;
        }
    }
    // Only extract mode writes; in test mode the work ends with the check.
    if (hr == S_OK && out && data && askMode == kAskExtract) hr = WriteAll(out, data, item.size);
    if (out) out->Release();
    // A callback or write failure ends the whole extraction, while a data error only marks this
    // item.
    if (hr != S_OK) return hr;
    if (askMode != kAskSkip && status != sevenzip::Status::kOk) failed = true;
    return callback->SetOperationResult(askMode == kAskSkip ? kResultOk : OperationResult(status));
}

HRESULT SevenZipInArchive::Extract(const UINT32* indices, UINT32 numItems, INT32 testMode,
                                   IArchiveExtractCallback* callback) {
    return Guarded([&]() -> HRESULT {
        if (!opened_ || !callback) return E_INVALIDARG;
        // A count of 0xFFFFFFFF means every item, in archive order, and `indices` is not used.
        const bool all = numItems == 0xFFFFFFFFu;
        const UINT32 count = all ? static_cast<UINT32>(archive_.items.size()) : numItems;
        if (!all && count && !indices) return E_INVALIDARG;
        uint64_t total = 0;
        // All indices are checked before SetTotal, so a bad index fails before any callback is
        // made.
        for (UINT32 i = 0; i < count; ++i) {
            const UINT32 index = all ? i : indices[i];
            if (index >= archive_.items.size()) return E_INVALIDARG;
            total += archive_.items[index].size;
        }
        HRESULT hr = callback->SetTotal(total);
        if (hr != S_OK) return hr;
        uint64_t done = 0;
        bool failed = false;
        // Items keep the caller's order; consecutive items of one folder reuse its decoded bytes
        // through PrepareFolder.
        for (UINT32 i = 0; i < count; ++i) {
            const UINT32 index = all ? i : indices[i];
            hr = ExtractItem(index, testMode ? kAskTest : kAskExtract, callback, failed);
            if (hr != S_OK) break;
            done += archive_.items[index].size;
            hr = callback->SetCompleted(&done);
            if (hr != S_OK) break;
        }
        // The cached folder is released even when the loop stopped early.
        sevenzip::Buffer none;
        folderData_.Swap(none);
        decodedFolder_ = -1;
        if (hr != S_OK) return hr;
        // A data or CRC error is a failed extraction, not a silent success.
        return failed ? E_FAIL : S_OK;
    });
}

HRESULT SevenZipInArchive::GetArchiveProperty(PROPID, PROPVARIANT* value) {
    if (!value) return E_POINTER;
    PropVariantInit(value);
    // There are no archive-level properties, so every request gets an empty value.
    return S_OK;
}

HRESULT SevenZipInArchive::GetNumberOfProperties(UINT32* numProps) {
    if (!numProps) return E_POINTER;
    *numProps = 0;
    return S_OK;
}

// No properties are listed, so every index is invalid.
HRESULT SevenZipInArchive::GetPropertyInfo(UINT32, BSTR*, PROPID*, VARTYPE*) { return E_INVALIDARG; }

HRESULT SevenZipInArchive::GetNumberOfArchiveProperties(UINT32* numProps) { return GetNumberOfProperties(numProps); }

HRESULT SevenZipInArchive::GetArchivePropertyInfo(UINT32, BSTR*, PROPID*, VARTYPE*) { return E_INVALIDARG; }
