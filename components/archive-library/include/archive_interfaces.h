// The archive interfaces between the program and its archive library: a
// COM-style binary contract (stdcall methods in fixed table order, 16-byte
// identifiers). Both sides include this one declaration.
#pragma once
#include <windows.h>

#include <objbase.h>
#include <propidl.h>

// Identifiers share the form {23170F69-40C1-278A-0000-00GG00II0000}.
constexpr GUID ArchiveInterfaceId(BYTE group, BYTE id) {
    // Only the group and id bytes vary; for example ArchiveInterfaceId(0x06, 0x60) yields
    // {23170F69-40C1-278A-0000-000600600000}, the IInArchive identifier below.
    return GUID{0x23170F69, 0x40C1, 0x278A, {0x00, 0x00, 0x00, group, 0x00, id, 0x00, 0x00}};
}

// The class identifier has other bytes in its last eight than the interface form, so it is spelled
// out instead of built with ArchiveInterfaceId.
inline constexpr GUID CLSID_Format7z = {0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x07, 0x00, 0x00}};
// Group 0x03 gathers the stream interfaces and 0x06 the archive and its callbacks; a wrong byte
// here means the other side's interface table finds no match and answers E_NOINTERFACE.
inline constexpr GUID IID_ISequentialInStream = ArchiveInterfaceId(0x03, 0x01);
inline constexpr GUID IID_ISequentialOutStream = ArchiveInterfaceId(0x03, 0x02);
inline constexpr GUID IID_IInStream = ArchiveInterfaceId(0x03, 0x03);
inline constexpr GUID IID_IOutStream = ArchiveInterfaceId(0x03, 0x04);
inline constexpr GUID IID_IStreamGetSize = ArchiveInterfaceId(0x03, 0x06);
inline constexpr GUID IID_IProgress = ArchiveInterfaceId(0x00, 0x05);
inline constexpr GUID IID_ICryptoGetTextPassword = ArchiveInterfaceId(0x05, 0x10);
inline constexpr GUID IID_IArchiveOpenCallback = ArchiveInterfaceId(0x06, 0x10);
inline constexpr GUID IID_IArchiveExtractCallback = ArchiveInterfaceId(0x06, 0x20);
inline constexpr GUID IID_IInArchive = ArchiveInterfaceId(0x06, 0x60);

// Item properties asked with GetProperty.
enum ArchivePropertyId : PROPID {
    // The numbers are part of the contract: both sides compare propId against these same values,
    // so they cannot be renumbered on one side alone.
    kpidPath = 3,
    kpidIsDir = 6,
    kpidSize = 7,
    kpidAttrib = 9,
    kpidMTime = 12,
};

// Ask modes go to GetStream and PrepareOperation, results to SetOperationResult; they travel as
// plain INT32, so the values themselves, not the names, must match on both sides.
enum ArchiveAskMode : INT32 { kAskExtract = 0, kAskTest = 1, kAskSkip = 2 };
enum ArchiveOperationResult : INT32 { kResultOk = 0, kResultUnsupportedMethod = 1, kResultDataError = 2, kResultCrcError = 3 };

// Each interface adds its methods after those of its base, so a derived table starts with
// IUnknown's three and then the base's; reordering or inserting a method shifts every slot after
// it.
struct ISequentialInStream : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Read(void* data, UINT32 size, UINT32* processedSize) = 0;
};

struct IInStream : public ISequentialInStream {
    virtual HRESULT STDMETHODCALLTYPE Seek(INT64 offset, UINT32 origin, UINT64* newPosition) = 0;
};

struct IStreamGetSize : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSize(UINT64* size) = 0;
};

struct ISequentialOutStream : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Write(const void* data, UINT32 size, UINT32* processedSize) = 0;
};

struct IOutStream : public ISequentialOutStream {
    virtual HRESULT STDMETHODCALLTYPE Seek(INT64 offset, UINT32 origin, UINT64* newPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(UINT64 newSize) = 0;
};

struct IProgress : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetTotal(UINT64 total) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCompleted(const UINT64* completeValue) = 0;
};

struct IArchiveOpenCallback : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetTotal(const UINT64* files, const UINT64* bytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCompleted(const UINT64* files, const UINT64* bytes) = 0;
};

// Derived from IProgress, so SetTotal and SetCompleted occupy the slots before GetStream.
struct IArchiveExtractCallback : public IProgress {
    virtual HRESULT STDMETHODCALLTYPE GetStream(UINT32 index, ISequentialOutStream** outStream, INT32 askExtractMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareOperation(INT32 askExtractMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOperationResult(INT32 operationResult) = 0;
};

struct ICryptoGetTextPassword : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* password) = 0;
};

struct IInArchive : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Open(IInStream* stream, const UINT64* maxCheckStartPosition,
                                           IArchiveOpenCallback* openCallback) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfItems(UINT32* numItems) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperty(UINT32 index, PROPID propId, PROPVARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Extract(const UINT32* indices, UINT32 numItems, INT32 testMode,
                                              IArchiveExtractCallback* extractCallback) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetArchiveProperty(PROPID propId, PROPVARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfProperties(UINT32* numProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropertyInfo(UINT32 index, BSTR* name, PROPID* propId, VARTYPE* varType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfArchiveProperties(UINT32* numProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetArchivePropertyInfo(UINT32 index, BSTR* name, PROPID* propId,
                                                             VARTYPE* varType) = 0;
};

// QueryInterface and Release as every object of either side answers them:
// a table of the identifiers an object gives, and self-deletion at zero.
struct InterfaceEntry {
    // Points at the identifier, so a table can name the global constants above without copying
    // them.
    const GUID* iid;
    // Handed out unchanged through void**, so it must already be the object seen as the interface
    // that iid names.
    IUnknown* pointer;
};

template <size_t N>
HRESULT AnswerQueryInterface(REFIID iid, void** object, const InterfaceEntry (&entries)[N]) {
    // Clearing *object first leaves it null when E_NOINTERFACE is returned.
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const InterfaceEntry& entry : entries) {
        // Only exact matches count: IUnknown itself is answered only if the table lists it.
        if (iid == *entry.iid) {
            // The reference taken here belongs to the caller, who releases it.
            entry.pointer->AddRef();
            *object = entry.pointer;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

template <class Object>
ULONG ReleaseReference(Object* object, ULONG& count) {
    // The count is decremented before the test, so from 2 it returns 1 and keeps the object; from
    // 1 it deletes the object and returns 0, after which the object must not be used.
    if (--count != 0) return count;
    delete object;
    return 0;
}

// The library's one export: creates the object of class `classId` and
// returns its `interfaceId` interface with one reference.
using CreateObjectFunc = HRESULT(WINAPI*)(const GUID* classId, const GUID* interfaceId, void** object);
