// The text store: the program's literals are kept enciphered in read-only
// data and deciphered on first use. Results are cached for the life of the
// process, so the same stored literal always yields the same pointer.
//
//   const wchar_t* title = GetText(lit::kWindowTitle);
//   const char* entry = GetTextA(lita::kEngineInit);
#pragma once
#include <cstddef>

#include "vevore_literals.h"

const wchar_t* GetText(const char* stored);
const char* GetTextA(const char* stored);

// Frees both caches; the last thing the program does before it ends.
void FreeTextStore();

// Tests replace the allocator to prove the out-of-memory path; null restores
// the default.
using TextStoreAllocator = void* (*)(size_t);
void SetTextStoreAllocator(TextStoreAllocator allocator);
size_t TextStoreNodeCount(bool wide);
