// Worker threads. Every thread of the program is started through the
// run-time library's thread start function, so the run-time library's
// per-thread state is set up for it.
//
//   unsigned __stdcall Worker(void* page) { ...; return 0; }
//   HANDLE thread = StartThread(Worker, this);
//
// A window that owns a worker joins it before it goes, with
// JoinServingSentMessages: the worker may be inside a SendMessage to this
// very thread, which would never return if the joining thread simply
// blocked.
#pragma once
#include <windows.h>

#include <functional>

using ThreadProc = unsigned(__stdcall*)(void* argument);

// The new thread's handle (owned by the caller), or null when it could not
// be started.
HANDLE StartThread(ThreadProc proc, void* argument);

// Waits for the thread to end while serving the messages other threads send
// to this one. `eachRound` (optional) runs every 100 ms while waiting, for
// example to close a box the worker shows. The handle stays open.
void JoinServingSentMessages(HANDLE thread, const std::function<void()>& eachRound = {});
