/*
 * Starts threads with _beginthreadex, whose result, zero on failure, becomes the HANDLE.
 */
#include "framework/thread.h"

#include <process.h>

namespace fw {

HANDLE StartThread(ThreadProc proc, void* argument) {
    uintptr_t handle = _beginthreadex(nullptr, 0, proc, argument, 0, nullptr);
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace fw
