// Small text algorithms shared by the shell and the pages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace core {

// 1 when a is newer, -1 when older, 0 when equal. Each text is read as up to
// four dot-separated decimal numbers; what is missing counts as 0.
int CompareVersionNumbers(const std::wstring& a, const std::wstring& b);

// Encoding codes of a text file's first bytes.
enum TextEncoding { kEncodingAnsi = 1, kEncodingUtf16Le = 2, kEncodingUtf16Be = 3,
                    kEncodingUtf8Bom = 4, kEncodingUtf8 = 5 };
int ClassifyTextBytes(const uint8_t* bytes, size_t count);

// Tokens between any of the delimiter characters; empty tokens are skipped.
void SplitByDelimiters(const std::wstring& text, const std::wstring& delimiters,
                       std::vector<std::wstring>& out);
// Fields separated by one character; a leading delimiter gives an empty
// first field, a trailing one adds no empty last field.
void SplitByChar(const std::wstring& text, wchar_t delimiter, std::vector<std::wstring>& out);

// True when both texts start with the same drive letter and a colon, the
// letter compared without case ("c:" is "C:"); what follows is ignored.
bool SameDriveLetter(const std::wstring& a, const std::wstring& b);

// Repeated division by 1024 while above 1023; returns the value and sets the
// unit index (0 = bytes ... 8 = YB).
double ScaleByteCount(uint64_t bytes, int& unitIndex);

}  // namespace core
