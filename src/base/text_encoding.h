// Conversions between the program's wide texts and byte texts: the thread's
// ANSI code page (code page 936 on our users' machines) and UTF-8.
#pragma once
#include <windows.h>

#include <string>

std::string ToCodePage(UINT codePage, const std::wstring& text);
std::wstring FromCodePage(UINT codePage, const std::string& bytes);

inline std::string ToAnsi(const std::wstring& text) { return ToCodePage(CP_ACP, text); }
inline std::wstring FromAnsi(const std::string& bytes) { return FromCodePage(CP_ACP, bytes); }
inline std::string ToUtf8(const std::wstring& text) { return ToCodePage(CP_UTF8, text); }
inline std::wstring FromUtf8(const std::string& bytes) { return FromCodePage(CP_UTF8, bytes); }

// True when the bytes are well-formed UTF-8 (an empty text is not).
bool IsValidUtf8(const std::string& bytes);
