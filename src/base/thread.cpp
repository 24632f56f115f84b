/*
 * Starts run-time library threads and joins them without blocking the messages other threads send
 * to the joining one.
 */
#include "base/thread.h"

#include <process.h>

HANDLE StartThread(ThreadProc proc, void* argument) {
    uintptr_t handle = _beginthreadex(nullptr, 0, proc, argument, 0, nullptr);
    return reinterpret_cast<HANDLE>(handle);
}

void JoinServingSentMessages(HANDLE thread, const std::function<void()>& eachRound) {
    if (thread == nullptr) return;
    // Wakes when the thread ends, when a sent message arrives, or when the 100 ms timeout passes.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
        if (eachRound) eachRound();
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
