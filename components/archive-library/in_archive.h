// The 7z reader object that the library's CreateObject hands out: the
// IInArchive contract over the pure decoder.
#pragma once
#include "archive.h"
#include "archive_interfaces.h"

// refCount_ starts at zero, so the first AddRef returns 1 and gives its creator the first
// reference.
class SevenZipInArchive : public IInArchive {
public:
    // Closing here means dropping the last reference also ends any open archive; in a destructor
    // this call binds to this class's own Close.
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
    // Decodes the item's folder unless it is the one decoded last.
    sevenzip::Status PrepareFolder(int32_t folder);

    ULONG refCount_ = 0;
    IInStream* stream_ = nullptr;
    sevenzip::Archive archive_;
    bool opened_ = false;
    // -1 names no folder, so nothing counts as decoded yet; afterwards it holds the folder whose
    // bytes are in folderData_ and whose outcome is decodedStatus_, letting items of one folder
    // extracted in a row share one decode.
    int32_t decodedFolder_ = -1;
    sevenzip::Status decodedStatus_ = sevenzip::Status::kOk;
    sevenzip::Buffer folderData_;
};
