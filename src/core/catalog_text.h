// Pure checks on catalogue values: the category order values of the global
// section and the digest lists of the image checks. (Which local file names
// are safe to create: components/file-names.)
#pragma once
#include <string>

namespace core {

// A category value "ORDER-SHOW": split at the one '-', both parts trimmed;
// ORDER holds the four letters z, g, p and m each once, SHOW four '0' or
// '1' not all '0'. Sets both outputs only when the value is valid.
bool ParseCategoryValue(const std::wstring& value, std::wstring& order, std::wstring& show);

// True when the non-empty digest occurs anywhere in the list, exactly.
bool ListContainsDigest(const std::wstring& list, const std::wstring& digest);
// True when the list holds at least one MD5 digest (32 hex digits in a row);
// a placeholder such as the catalogue's default is none.
bool ListHasDigest(const std::wstring& list);

// The text without spaces, tabs and line ends at either end.
std::wstring TrimBlanks(const std::wstring& text);

// Upper case for the ASCII letters; digests and hex texts are ASCII.
std::wstring AsciiUpper(std::wstring text);

}  // namespace core
