// The 7z reader object that the library's CreateObject hands out: the
// IInArchive contract over the pure decoder.
#pragma once
#include "archive.h"
#include "archive_interfaces.h"
#include "folder_job.h"

#include <memory>

class SevenZipInArchive : public IInArchive {
public:
    virtual ~SevenZipInArchive() { Close(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount_; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Open(IInStream* stream, const UINT64* maxCheckStartPosition,
                                   IArchiveOpenCallback* openCallback) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE GetNumberOfItems(UINT32* numItems) override;
    HRESULT STDMETHODCALLTYPE GetProperty(UINT32 index, PROPID propId, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE Extract(const UINT32* indices, UINT32 numItems, INT32 testMode,
                                      IArchiveExtractCallback* callback) override;
    HRESULT STDMETHODCALLTYPE GetArchiveProperty(PROPID propId, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfProperties(UINT32* numProps) override;
    HRESULT STDMETHODCALLTYPE GetPropertyInfo(UINT32 index, BSTR* name, PROPID* propId, VARTYPE* varType) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfArchiveProperties(UINT32* numProps) override;
    HRESULT STDMETHODCALLTYPE GetArchivePropertyInfo(UINT32 index, BSTR* name, PROPID* propId,
                                                     VARTYPE* varType) override;

private:
    // Writes one item's bytes (or nothing) and reports its result.
    HRESULT ExtractItem(UINT32 index, INT32 askMode, IArchiveExtractCallback* callback, bool& failed);
    HRESULT WriteAll(ISequentialOutStream* out, const uint8_t* data, uint64_t size);
    // The job decoding the item's folder, started unless it is the current one.
    FolderJob* JobFor(int32_t folder);

    ULONG refCount_ = 0;
    IInStream* stream_ = nullptr;
    sevenzip::Archive archive_;
    bool opened_ = false;
    std::unique_ptr<FolderJob> job_;
};
