// Every entry point of our libraries (exports and the interface methods the
// program calls through a table) runs its work through ExportGuard: an
// exception, such as an allocation failure inside the standard library, must
// never cross the library's boundary, where the program's own run-time could
// not catch it and would end the process. It becomes the entry point's
// failure result instead.
#pragma once
#include <new>

template <class Result, class Body>
Result ExportGuard(Result failure, Result outOfMemory, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (...) {
        return failure;
    }
}

template <class Result, class Body>
Result ExportGuard(Result failure, Body&& body) noexcept {
    return ExportGuard(failure, failure, static_cast<Body&&>(body));
}

// For entry points without a result: the failed work is simply not done.
template <class Body>
void ExportGuardVoid(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
    }
}
