// In-memory resource containers: a block of bytes with a read position
// (CResourceFile) and the variant that deciphers its bytes (CResourceDecrypt).
#pragma once
#include <windows.h>

#include <cstdint>

class CResourceFile {
public:
    CResourceFile() = default;
    CResourceFile(const CResourceFile&) = delete;
    CResourceFile& operator=(const CResourceFile&) = delete;
    virtual ~CResourceFile();

    virtual void Close();
    // Hands the bytes to the caller, who frees them with free().
    virtual uint8_t* GetBuffer();
    // A fresh copy with two zero bytes appended; the caller frees it.
    virtual uint8_t* CopyData();
    // `id` above 0xFFFF is a name pointer, else an integer id.
    virtual int Open(HMODULE module, ULONG_PTR id, const wchar_t* type);
    // Consumes the rest of the bytes, storing at most `length` of them;
    // with a null destination only tells how many remain.
    virtual int32_t Read(void* destination, int32_t length);
    // origin 1: from the position, 2: to the end, else absolute. -1 when
    // nothing is loaded or the target is outside 0..size.
    virtual int32_t Seek(int32_t offset, int origin);
    virtual int32_t SeekToBegin();
    virtual int32_t SeekToEnd();
    virtual void Attach(uint8_t* buffer, int32_t length, int borrowedFlag);

    uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t position = 0;
    int32_t loaded = 0;
    int32_t borrowed = 0;

protected:
    // Frees the bytes unless borrowed and forgets them.
    void Release();
};

class CResourceDecrypt : public CResourceFile {
public:
    // Deciphers `length` bytes of `source` (XTEA, ECB, 16-byte key) into a
    // new owned buffer; a final partial block counts as zero-padded.
    virtual int Decrypt(const uint8_t* source, int32_t length, const uint8_t* key);
    virtual int OpenDecrypted(HMODULE module, ULONG_PTR id, const wchar_t* type, const uint8_t* key);
};
