// The two records exchanged with the download engine library, byte for byte
// as the engine reads and writes them, and the shapes of its entry points.
// The engine owns this header; DownWrapper in the program reads it.
#pragma once
#include <cstddef>
#include <cstdint>

static_assert(sizeof(wchar_t) == 2, "the records hold UTF-16 texts");

// Beside the file being saved while it arrives: its bytes so far, and for
// a segmented download the parts still missing (after the partial name).
// A task deleted with keepPartialOnDelete leaves both for the next task of
// the same name, which continues from them.
constexpr wchar_t kDownPartialSuffix[] = L".vdpart";
constexpr wchar_t kDownRangesSuffix[] = L".vdranges";

#pragma pack(push, 1)

// Filled by the caller and passed to the create entry.
struct DownTaskParams {
    uint32_t reserved0;          // 0
    wchar_t url[8264];           // download address, NUL-terminated
    wchar_t fileName[520];       // name to save as, no folder
    wchar_t folder[260];         // folder to save into
    uint8_t unused18092[4];
    uint32_t speedLimit;         // bytes per second, 0 = unlimited
    uint8_t unused18100[256];
    uint32_t connectTimeout;     // seconds, 0 = the engine's default
    uint32_t reconnects;         // reconnects after a broken transfer
    uint32_t keepPartialOnDelete;  // 0 = deleting a task removes its partial file
    uint32_t resumeAllowed;      // 1 = a restarted task continues with a range request
    uint8_t unused18372[8192];
};

// Filled by the query entry.
struct DownTaskInfo {
    int32_t status;              // DownStatus
    int32_t code;                // DownCode or an HTTP status
    wchar_t savedName[260];      // final file name inside the folder
    wchar_t partialName[260];    // name of the file while it is incomplete
    uint64_t totalBytes;         // 0 while unknown
    uint64_t doneBytes;
    float fraction;              // 0 to 1
    uint32_t elapsedSeconds;     // time spent transferring since the last start
    int32_t connections;         // first source count
    int32_t sources;             // second source count
    int32_t httpStatus;          // last HTTP status received, 0 = none
    int32_t reconnectsUsed;
    uint8_t unused1088[64];
    uint32_t speed;              // bytes per second over the last moments
    uint8_t unused1156[273];
};

#pragma pack(pop)

static_assert(sizeof(DownTaskParams) == 26564);
static_assert(offsetof(DownTaskParams, url) == 4);
static_assert(offsetof(DownTaskParams, fileName) == 16532);
static_assert(offsetof(DownTaskParams, folder) == 17572);
static_assert(offsetof(DownTaskParams, speedLimit) == 18096);
static_assert(offsetof(DownTaskParams, connectTimeout) == 18356);
static_assert(offsetof(DownTaskParams, reconnects) == 18360);
static_assert(offsetof(DownTaskParams, keepPartialOnDelete) == 18364);
static_assert(offsetof(DownTaskParams, resumeAllowed) == 18368);
static_assert(sizeof(DownTaskInfo) == 1429);
static_assert(offsetof(DownTaskInfo, code) == 4);
static_assert(offsetof(DownTaskInfo, savedName) == 8);
static_assert(offsetof(DownTaskInfo, totalBytes) == 1048);
static_assert(offsetof(DownTaskInfo, doneBytes) == 1056);
static_assert(offsetof(DownTaskInfo, fraction) == 1064);
static_assert(offsetof(DownTaskInfo, connections) == 1072);
static_assert(offsetof(DownTaskInfo, sources) == 1076);
static_assert(offsetof(DownTaskInfo, speed) == 1152);

enum DownStatus : int32_t {
    kDownFailed = 1,
    kDownStopped = 2,
    kDownRunning = 3,
    kDownFinished = 4,
    kDownWaiting = 5,
};

// Result codes of a failed task besides HTTP statuses (300 to 599).
enum DownCode : int32_t {
    kDownOk = 0,
    kDownLocalFileError = 1,     // folder or file cannot be written: no other link helps
    kDownBadParameters = 2,      // empty address, unsafe file name
    kDownTransportBase = 1000,   // + the transfer library's error number
};

// The entry points, all plain C calls on 32-bit values and pointers.
extern "C" {
using DownInitializeFn = int (*)();
using DownUninitializeFn = void (*)();
using DownCreateTaskFn = uint32_t (*)(const DownTaskParams*);
using DownDeleteTaskFn = void (*)(uint32_t);
using DownStartTaskFn = int (*)(uint32_t);
using DownStartAllFn = int (*)();
using DownStopTaskFn = void (*)(uint32_t);
using DownStopAllFn = void (*)();
using DownQueryTaskFn = int (*)(uint32_t, DownTaskInfo*);
using DownTaskCountFn = int (*)();
using DownSetSpeedLimitFn = int (*)(uint32_t, uint32_t);
using DownVersionFn = uint32_t (*)();
using DownSetTrustFileFn = int (*)(const wchar_t*);
using DownTaskUrlFn = int (*)(uint32_t, wchar_t*, uint32_t);
using DownTaskErrorFn = int (*)(uint32_t, char*, uint32_t);
using DownSetUserAgentFn = int (*)(const char*);
using DownDeleteAllFn = void (*)();
using DownIsInitializedFn = int (*)();
}
