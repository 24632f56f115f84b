// A catalogue file as text, whatever its encoding (ANSI, UTF-16 with a
// mark, UTF-8 with or without one).
#pragma once
#include <string>

// The decoded text; empty when the file cannot be read. At most the first
// 32 MiB are read: a catalogue is a few kilobytes.
std::wstring ReadCatalogText(const std::wstring& path);
