// Worker threads. Every thread of the program is started through the
// run-time library's thread start function, so the run-time library's
// per-thread state is set up for it. Threads are fire-and-forget: the
// caller keeps the handle only to know the thread exists.
//
//   unsigned __stdcall Worker(void* page) { ...; return 0; }
//   HANDLE thread = fw::StartThread(Worker, this);
#pragma once
#include <windows.h>

namespace fw {

using ThreadProc = unsigned(__stdcall*)(void* argument);

// The new thread's handle (owned by the caller), or null when it could not
// be started.
HANDLE StartThread(ThreadProc proc, void* argument);

}  // namespace fw
