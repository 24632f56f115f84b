// The callbacks the program hands to the archive library: one for opening
// (only answers a password question) and one that creates each item's
// folder or file under the destination folder.
#pragma once
#include "resources/archive_streams.h"

#include <string>

class ArchiveOpenCallBack : public IArchiveOpenCallback, public ICryptoGetTextPassword, public CMyUnknownImp {
public:
    virtual ~ArchiveOpenCallBack() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SetTotal(const UINT64* files, const UINT64* bytes) override;
    HRESULT STDMETHODCALLTYPE SetCompleted(const UINT64* files, const UINT64* bytes) override;
    HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* password) override;

    bool passwordDefined = false;
    std::wstring password;
};

class ArchiveExtractCallBack : public IArchiveExtractCallback, public ICryptoGetTextPassword, public CMyUnknownImp {
public:
    enum ErrorCode {
        kReplaceFailed = 1,
        kCreateFailed = 2,
        kPasswordMissing = 3,
        kExtractFailed = 4,        // ExtractAll only
        kUnsafePathRefused = 5,    // an item would have landed outside the destination
        kItemDamaged = 7,          // an item failed its check (CRC, data): removed
    };
    using TotalFunc = void (*)(UINT32 low, UINT32 high);
    using ProgressFunc = void (*)(UINT32 low, UINT32 high);
    using ResultFunc = void (*)(INT32 operationResult);

    virtual ~ArchiveExtractCallBack();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SetTotal(UINT64 total) override;
    HRESULT STDMETHODCALLTYPE SetCompleted(const UINT64* completeValue) override;
    HRESULT STDMETHODCALLTYPE GetStream(UINT32 index, ISequentialOutStream** outStream, INT32 askExtractMode) override;
    HRESULT STDMETHODCALLTYPE PrepareOperation(INT32 askExtractMode) override;
    HRESULT STDMETHODCALLTYPE SetOperationResult(INT32 operationResult) override;
    HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* password) override;

    // Takes a new reference to `newArchive`, releasing the one held.
    void SetArchive(IInArchive* newArchive);

    bool passwordDefined = false;
    std::wstring password;
    FILETIME modifiedTime = {};
    UINT32 attributes = 0;
    bool isFolder = false, attributesDefined = false, modifiedTimeDefined = false;
    IInArchive* archive = nullptr;
    OutFileStream* currentOutput = nullptr;
    ISequentialOutStream* currentOutputRef = nullptr;
    std::wstring itemPath;
    std::wstring destinationFolder;  // ends in "\"
    std::wstring fullPath;
    int32_t errorCode = 0;
    bool extractMode = false;
    TotalFunc onTotal = nullptr;
    ProgressFunc onProgress = nullptr;
    ResultFunc onResult = nullptr;
    int32_t refusedItems = 0;
    int32_t damagedItems = 0;

private:
    HRESULT ReadItemProperties(UINT32 index);
    HRESULT OpenItemFile();
    void ReleaseOutput();
};

// Creates every folder along `path` ("\" appended when missing); failures
// do not stop the walk.
void CreateFoldersAlong(std::wstring path);

// True when `itemPath` stays below the folder it is joined to: the same
// rule as the catalogue's local file names, for every part of the path.
bool IsContainedItemPath(const std::wstring& itemPath);
