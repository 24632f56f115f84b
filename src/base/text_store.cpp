/*
 * Deciphers stored literals on first request and keeps each result in one of two mutex-guarded
 * singly linked caches, wide and narrow, keyed by the address of the stored literal. GetText and
 * GetTextA look a node up or add one. A node carries its plain text in the same allocation, so
 * freeing the node frees the text. FreeTextStore empties both lists, after which every pointer
 * handed out is gone.
 */
#include "base/text_store.h"

#include "core/literal_codec.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct Node {
    const char* key;
    Node* next;
    // The plain text follows the node in the same allocation.
    unsigned char* Text() { return reinterpret_cast<unsigned char*>(this + 1); }
};

struct Cache {
    Node head{nullptr, nullptr};
    std::mutex lock;
};

Cache g_wideCache;
Cache g_narrowCache;
TextStoreAllocator g_allocate = nullptr;

void* Allocate(size_t bytes) { return g_allocate ? g_allocate(bytes) : std::malloc(bytes); }

// Looks the literal up and deciphers it on a miss; null when memory ran out.
unsigned char* Lookup(Cache& cache, const char* stored) {
    std::lock_guard<std::mutex> guard(cache.lock);
    Node* last = &cache.head;
    // Keys compare by address, not by content, so the same text stored at two addresses is
    // deciphered and cached twice.
    for (Node* n = cache.head.next; n; n = n->next) {
        if (n->key == stored) return n->Text();
        last = n;
    }
    size_t length = std::strlen(stored);
    size_t count = length / 2;
    // A stored literal under 40 characters yields null, which the callers turn into their fallback
    // text.
    if (count < 4 + 16) return nullptr;
    auto* work = static_cast<unsigned char*>(Allocate(count));
    // Room for the text plus alignment slack so wide texts start aligned.
    auto* node = static_cast<Node*>(Allocate(sizeof(Node) + count));
    if (!work || !node) {
        std::free(work);
        std::free(node);
        return nullptr;
    }
    node->key = stored;
    node->next = nullptr;
    last->next = node;
    core::DecodeLiteral(stored, length, work, node->Text());
    // Zeroing the last four bytes ends the text for both the narrow and the wide reading.
    std::memset(node->Text() + count - 4, 0, 4);
    std::free(work);
    return node->Text();
}

void FreeCache(Cache& cache) {
    std::lock_guard<std::mutex> guard(cache.lock);
    Node* n = cache.head.next;
    while (n) {
        Node* next = n->next;
        std::free(n);
        n = next;
    }
    cache.head.next = nullptr;
}

}  // namespace

const wchar_t* GetText(const char* stored) {
    unsigned char* text = Lookup(g_wideCache, stored);
    return text ? reinterpret_cast<const wchar_t*>(text) : L"Not enought memory";
}

const char* GetTextA(const char* stored) {
    unsigned char* text = Lookup(g_narrowCache, stored);
    return text ? reinterpret_cast<const char*>(text) : "Not enought memory";
}

void FreeTextStore() {
    FreeCache(g_wideCache);
    FreeCache(g_narrowCache);
}

void SetTextStoreAllocator(TextStoreAllocator allocator) { g_allocate = allocator; }

size_t TextStoreNodeCount(bool wide) {
    Cache& cache = wide ? g_wideCache : g_narrowCache;
    std::lock_guard<std::mutex> guard(cache.lock);
    size_t count = 0;
    for (Node* n = cache.head.next; n; n = n->next) ++count;
    return count;
}
