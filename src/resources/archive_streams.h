// The streams the program hands to the archive library: the archive itself
// (from a file or straight from memory) and one output file per item.
#pragma once
#include "archive_interfaces.h"

#include <cstdint>

// The reference count every stream and callback object carries.
struct CMyUnknownImp {
    ULONG refCount = 0;
};

// Windows failures as HRESULTs: no code gives E_FAIL, a code c gives
// 0x80070000 + (c & 0xFFFF).
HRESULT HresultFromLastError();

class InFileStream : public IInStream, public IStreamGetSize, public CMyUnknownImp {
public:
    virtual ~InFileStream();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Read(void* data, UINT32 size, UINT32* processedSize) override;
    HRESULT STDMETHODCALLTYPE Seek(INT64 offset, UINT32 origin, UINT64* newPosition) override;
    HRESULT STDMETHODCALLTYPE GetSize(UINT64* size) override;

    HANDLE fileHandle = nullptr;  // owned
    uint32_t memoryMode = 0;      // 0 file, 1 memory, anything else aborts
    const uint8_t* memoryBase = nullptr;
    uint64_t position = 0;
    uint64_t size = 0;
};

class OutFileStream : public IOutStream, public CMyUnknownImp {
public:
    virtual ~OutFileStream();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Write(const void* data, UINT32 size, UINT32* processedSize) override;
    HRESULT STDMETHODCALLTYPE Seek(INT64 offset, UINT32 origin, UINT64* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(UINT64 newSize) override;

    HANDLE fileHandle = nullptr;  // owned
};
