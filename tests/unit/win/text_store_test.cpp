/*
 * Checks the text store that turns the literals of test_literals.h into wide and narrow text. Each
 * literal must decipher to its text, and repeated calls and racing threads must get one cached
 * pointer per literal, while equal texts from different literals keep their own. A failing
 * allocator must give fallback text and cache nothing.
 */
#include "base/text_store.h"
#include "test_literals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(TextStore, DeciphersWideAndNarrowTexts) {
    EXPECT_EQ(std::wstring(L"你好，Vevore"), GetText(lit::kTestGreeting));
    EXPECT_STREQ("CreateObject", GetTextA(lita::kTestNarrow));
    EXPECT_EQ(std::wstring(L"这是一段较长的文字，用来检查跨越多个分组的文字能否完整还原。This text spans several blocks."),
              GetText(lit::kTestLong));
}

TEST(TextStore, SameLiteralSamePointerEqualTextsOwnNodes) {
    const wchar_t* first = GetText(lit::kTestGreeting);
    EXPECT_EQ(first, GetText(lit::kTestGreeting));
    const wchar_t* twin = GetText(lit::kTestGreetingTwin);
    EXPECT_NE(first, twin);
    EXPECT_EQ(std::wstring(first), std::wstring(twin));
}

TEST(TextStore, ThreadsAgreeOnOnePointerPerLiteral) {
    // Emptying the store first means the single node counted at the end comes from this test
    // alone: eight threads asking for one literal must leave one node, not one per thread.
    FreeTextStore();
    std::vector<const wchar_t*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = GetText(lit::kTestLong); });
    for (auto& t : threads) t.join();
    for (const wchar_t* p : seen) EXPECT_EQ(seen[0], p);
    EXPECT_EQ(1u, TextStoreNodeCount(true));
}

void* NoMemory(size_t) { return nullptr; }

TEST(TextStore, OutOfMemoryGivesFallbackAndCachesNothing) {
    FreeTextStore();
    SetTextStoreAllocator(&NoMemory);
    EXPECT_EQ(std::wstring(L"Not enought memory"), GetText(lit::kTestGreeting));
    EXPECT_STREQ("Not enought memory", GetTextA(lita::kTestNarrow));
    // The default allocator comes back before the counts. The last call deciphers normally, which
    // shows the failed calls left nothing behind.
    SetTextStoreAllocator(nullptr);
    EXPECT_EQ(0u, TextStoreNodeCount(true));
    EXPECT_EQ(0u, TextStoreNodeCount(false));
    EXPECT_EQ(std::wstring(L"你好，Vevore"), GetText(lit::kTestGreeting));
}

}  // namespace
