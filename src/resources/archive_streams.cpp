/*
 * Provides file streams for the archive library. InFileStream reads from a file handle, or in
 * memory mode 1 from a buffer with its own position. Any other mode refuses reads, seeks and size
 * queries. OutFileStream writes to the handle that the extract callback opens. Reads and writes go
 * through CappedTransfer, and seeks through MoveFilePointer, which splits a 64-bit offset into the
 * two halves SetFilePointer takes. Both streams close a valid handle in their destructor.
 */
#include "resources/archive_streams.h"

#include <cstring>

namespace {

constexpr UINT32 kMaxTransfer = 0x2000000;  // 32 MiB per system call
constexpr UINT32 kLastOrigin = FILE_END;

// One ReadFile or WriteFile of at most 32 MiB, reporting what it moved.
template <typename Call>
HRESULT CappedTransfer(UINT32 length, UINT32* processedSize, Call call) {
    if (processedSize) *processedSize = 0;
    DWORD done = 0;
    // Example: a 100 MiB request moves at most 32 MiB in this call, and processedSize tells the
    // caller how much is left to ask for.
    if (!call(length < kMaxTransfer ? length : kMaxTransfer, &done)) return HresultFromLastError();
    if (processedSize) *processedSize = done;
    return S_OK;
}

bool ValidHandle(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }

HRESULT MoveFilePointer(HANDLE handle, INT64 offset, UINT32 origin, UINT64* newPosition) {
    LONG high = static_cast<LONG>(offset >> 32);
    DWORD low = SetFilePointer(handle, static_cast<LONG>(offset & 0xFFFFFFFF), &high, origin);
    // INVALID_SET_FILE_POINTER can also be the valid low half of a large position, so only a
    // nonzero last error marks a failure.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return HresultFromLastError();
    if (newPosition) *newPosition = (static_cast<UINT64>(static_cast<DWORD>(high)) << 32) | low;
    return S_OK;
}

}  // namespace

HRESULT HresultFromLastError() {
    const DWORD code = GetLastError();
    if (code == 0) return E_FAIL;
    // A positive Win32 code becomes a failure HRESULT in the Win32 facility; example: 5 gives
    // 0x80070005. A code with the top bit set is already an HRESULT and passes through unchanged.
    if (static_cast<LONG>(code) > 0) return static_cast<HRESULT>(0x80070000u + (code & 0xFFFF));
    return static_cast<HRESULT>(code);
}

InFileStream::~InFileStream() {
    if (ValidHandle(fileHandle)) CloseHandle(fileHandle);
}

HRESULT InFileStream::QueryInterface(REFIID iid, void** object) {
    IInStream* primary = this;
    const InterfaceEntry entries[] = {
        {&IID_IUnknown, primary}, {&IID_IInStream, primary}, {&IID_IStreamGetSize, static_cast<IStreamGetSize*>(this)}};
    return AnswerQueryInterface(iid, object, entries);
}

ULONG InFileStream::Release() { return ReleaseReference(this, refCount); }

HRESULT InFileStream::Read(void* data, UINT32 length, UINT32* processedSize) {
    if (processedSize) *processedSize = 0;
    if (memoryMode == 1) {
        // A read past the end fails whole, with no partial copy. Writing the test as a subtraction
        // avoids overflow in position + length.
        if (position > size || size - position < length) return E_FAIL;
        if (length) std::memcpy(data, memoryBase + position, length);
        position += length;
        if (processedSize) *processedSize = length;
        return S_OK;
    }
    if (memoryMode != 0) return E_ABORT;
    return CappedTransfer(length, processedSize,
                          [&](DWORD part, DWORD* done) { return ReadFile(fileHandle, data, part, done, nullptr); });
}

HRESULT InFileStream::Seek(INT64 offset, UINT32 origin, UINT64* newPosition) {
    if (memoryMode > 1) return E_ABORT;
    if (origin > kLastOrigin) return STG_E_INVALIDFUNCTION;
    if (memoryMode == 0) return MoveFilePointer(fileHandle, offset, origin, newPosition);
    const INT64 limit = static_cast<INT64>(size);
    INT64 target;
    if (origin == FILE_BEGIN) {
        target = offset;
    } else if (origin == FILE_CURRENT) {
        target = static_cast<INT64>(position) + offset;
    } else {
        // From the end, only offsets from -size to 0 are accepted. Example: with size 100, offset
        // -30 lands at 70.
        if (offset > 0 || offset < -limit) return E_FAIL;
        target = limit + offset;
    }
    // In memory mode a position past the end is refused.
    if (target < 0 || target > limit) return E_FAIL;
    position = static_cast<uint64_t>(target);
    if (newPosition) *newPosition = position;
    return S_OK;
}

HRESULT InFileStream::GetSize(UINT64* result) {
    if (!result) return E_POINTER;
    if (memoryMode > 1) return E_ABORT;
    if (memoryMode == 1) {
        *result = size;
        return S_OK;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(fileHandle, &high);
    // A failed size query still returns S_OK, with a size of 0.
    const bool failed = low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR;
    *result = failed ? 0 : (static_cast<UINT64>(high) << 32) | low;
    return S_OK;
}

OutFileStream::~OutFileStream() {
    if (ValidHandle(fileHandle)) CloseHandle(fileHandle);
}

HRESULT OutFileStream::QueryInterface(REFIID iid, void** object) {
    const InterfaceEntry entries[] = {{&IID_IUnknown, this}, {&IID_IOutStream, this}};
    return AnswerQueryInterface(iid, object, entries);
}

ULONG OutFileStream::Release() { return ReleaseReference(this, refCount); }

HRESULT OutFileStream::Write(const void* data, UINT32 length, UINT32* processedSize) {
    return CappedTransfer(length, processedSize,
                          [&](DWORD part, DWORD* done) { return WriteFile(fileHandle, data, part, done, nullptr); });
}

HRESULT OutFileStream::Seek(INT64 offset, UINT32 origin, UINT64* newPosition) {
    if (origin > kLastOrigin) return STG_E_INVALIDFUNCTION;
    return MoveFilePointer(fileHandle, offset, origin, newPosition);
}

HRESULT OutFileStream::SetSize(UINT64 newSize) {
    // The current position is saved, the pointer is moved to newSize, the end is set there, and
    // then the saved position is restored. If the move lands anywhere but newSize, the size is not
    // changed.
    UINT64 remembered = 0, landed = 0;
    if (MoveFilePointer(fileHandle, 0, FILE_CURRENT, &remembered) != S_OK) return E_FAIL;
    if (MoveFilePointer(fileHandle, static_cast<INT64>(newSize), FILE_BEGIN, &landed) != S_OK || landed != newSize) {
        return E_FAIL;
    }
    if (!SetEndOfFile(fileHandle)) return E_FAIL;
    return MoveFilePointer(fileHandle, static_cast<INT64>(remembered), FILE_BEGIN, nullptr) == S_OK ? S_OK : E_FAIL;
}
