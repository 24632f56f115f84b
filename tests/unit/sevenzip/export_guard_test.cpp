// The barrier at our libraries' entry points: whatever the work throws, the
// caller gets the entry point's failure result and the process goes on.
#include "export_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr long kFail = -1, kOutOfMemory = -2;

TEST(ExportGuard, ExceptionsBecomeFailureResults) {
    EXPECT_EQ(7L, ExportGuard<long>(kFail, kOutOfMemory, [] { return 7L; }));
    EXPECT_EQ(kOutOfMemory, ExportGuard<long>(kFail, kOutOfMemory, []() -> long { throw std::bad_alloc(); }));
    EXPECT_EQ(kOutOfMemory, ExportGuard<long>(kFail, kOutOfMemory, []() -> long { throw std::bad_array_new_length(); }));
    EXPECT_EQ(kFail, ExportGuard<long>(kFail, kOutOfMemory, []() -> long { throw std::runtime_error("x"); }));
    EXPECT_EQ(kFail, ExportGuard<long>(kFail, kOutOfMemory, []() -> long { throw 42; }));
    EXPECT_EQ(0, ExportGuard<int>(0, []() -> int { throw std::bad_alloc(); }));
    int done = 0;
    ExportGuardVoid([&] {
        done = 1;
        throw std::logic_error("y");
    });
    EXPECT_EQ(1, done);
}

}  // namespace
