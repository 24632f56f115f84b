/*
 * Keeps a resource's bytes in one heap block with a read position. Open copies a module resource
 * into a block it owns, and Attach adopts a caller's block. GetBuffer and CopyData hand bytes out,
 * and Release frees the block only when it is owned. The borrowed flag decides who frees the
 * block: GetBuffer gives ownership away, and Attach takes it only when told to. CResourceDecrypt
 * replaces the block with its deciphered form, keeping the size and, where it still fits, the
 * position.
 */
#include "resources/resource_file.h"

#include "core/xtea.h"

#include <cstdlib>
#include <cstring>

CResourceFile::~CResourceFile() { Release(); }

void CResourceFile::Release() {
    if (data && !borrowed) std::free(data);
    data = nullptr;
    size = 0;
    position = 0;
    loaded = 0;
}

void CResourceFile::Close() { Release(); }

uint8_t* CResourceFile::GetBuffer() {
    if (!loaded) return nullptr;
    // Once the block is marked borrowed, Release and the destructor leave it alone. The caller now
    // frees it, although data still points at it until Close.
    borrowed = 1;
    return data;
}

uint8_t* CResourceFile::CopyData() {
    if (!loaded || !data) return nullptr;
    // The two zero bytes after the copy end it as a narrow or a wide text, so size 5 gives a
    // 7-byte block.
    auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 2));
    if (!copy) return nullptr;
    std::memcpy(copy, data, size);
    copy[size] = copy[size + 1] = 0;
    return copy;
}

int CResourceFile::Open(HMODULE module, ULONG_PTR id, const wchar_t* type) {
    Close();
    if (!id || !type) return 0;
    const wchar_t* name = id > 0xFFFF ? reinterpret_cast<const wchar_t*>(id) : MAKEINTRESOURCEW(id);
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return 0;
    const DWORD length = SizeofResource(module, found);
    HGLOBAL handle = LoadResource(module, found);
    const void* bytes = handle ? LockResource(handle) : nullptr;
    // The cap keeps the block and its 16 extra zero bytes within int32, since 0x7FFFFFEF plus 16
    // is 0x7FFFFFFF.
    if (!bytes || length > 0x7FFFFFEFu) return 0;
    auto* copy = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length) + 16, 1));
    if (!copy) return 0;
    std::memcpy(copy, bytes, length);
    data = copy;
    size = static_cast<int32_t>(length);
    position = 0;
    loaded = 1;
    borrowed = 0;
    return 1;
}

int32_t CResourceFile::Read(void* destination, int32_t length) {
    const int32_t remaining = loaded ? size - position : 0;
    if (!destination) return remaining;
    // With size 10 and position 4, Read(buf, 3) stores 3 bytes but returns 6 and moves the
    // position to 10. A negative length stores nothing.
    const int32_t stored = length < remaining ? (length > 0 ? length : 0) : remaining;
    if (stored > 0) std::memcpy(destination, data + position, stored);
    position += remaining;
    return remaining;
}

int32_t CResourceFile::Seek(int32_t offset, int origin) {
    if (!loaded) return -1;
    // Origin 2 ignores the offset. With size 100 and position 40, Seek(-50, 1) targets -10, so it
    // returns -1 and the position stays at 40.
    int64_t target = origin == 1 ? int64_t{position} + offset : origin == 2 ? size : offset;
    if (target < 0 || target > size) return -1;
    position = static_cast<int32_t>(target);
    return position;
}

int32_t CResourceFile::SeekToBegin() { return Seek(0, 0); }

int32_t CResourceFile::SeekToEnd() { return Seek(0, 2); }

void CResourceFile::Attach(uint8_t* buffer, int32_t length, int borrowedFlag) {
    if (!buffer || length <= 0) return;
    // Bytes held before are released, not leaked.
    if (data && data != buffer && !borrowed) std::free(data);
    data = buffer;
    size = length;
    // A position past the new end is pulled back to it, so later reads start inside the block.
    if (position > size) position = size;
    loaded = 1;
    borrowed = borrowedFlag ? 1 : 0;
}

int CResourceDecrypt::Decrypt(const uint8_t* source, int32_t length, const uint8_t* key) {
    if (!loaded || !source || length <= 0 || !key) return 0;
    const size_t whole = static_cast<size_t>(length) & ~static_cast<size_t>(7);
    const size_t padded = core::XteaPaddedLength(static_cast<size_t>(length));
    auto* plain = static_cast<uint8_t*>(std::malloc(padded + 16));
    if (!plain) return 0;
    // Straight from the source, which may be our own bytes: they are
    // released only afterwards. A partial last block counts as zero-padded.
    const core::Xtea cipher(key);
    cipher.DecipherEcb(source, plain, whole);
    uint8_t last[8] = {};
    // With length 13, whole is 8, and the last 5 bytes go into the zeroed last block before it is
    // deciphered.
    std::memcpy(last, source + whole, static_cast<size_t>(length) - whole);
    cipher.DecipherEcb(last, plain + whole, padded - whole);
    std::memset(plain + padded, 0, 16);
    const int32_t keptPosition = position;
    Release();
    data = plain;
    size = length;
    // The old position survives only if it still lies within the deciphered length; otherwise
    // reading restarts at 0.
    position = keptPosition <= length ? keptPosition : 0;
    loaded = 1;
    borrowed = 0;
    return 1;
}

int CResourceDecrypt::OpenDecrypted(HMODULE module, ULONG_PTR id, const wchar_t* type, const uint8_t* key) {
    Close();
    if (!id || !type || !key) return 0;
    if (!Open(module, id, type)) return 0;
    return Decrypt(data, size, key);
}
