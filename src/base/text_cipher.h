// The cipher of the settings and task files: the platform's RSA-full
// provider derives an RC4 key from the MD5 of the password; ciphertext is
// written as upper-case hex. The pre-boot side reads the same bytes.
#pragma once
#include <windows.h>

#include <string>

#include "base/text_encoding.h"

std::wstring EncryptToHex(const std::wstring& plain, const std::wstring& password);
std::wstring DecryptFromHex(const std::wstring& hex, const std::wstring& password);

