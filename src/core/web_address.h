// Which texts the program may hand to the browser. Addresses come from the
// catalogue (help links, the update page) and the program runs elevated, so
// only plain web pages pass: anything the shell would start as a program,
// open as a file or share, or give to another registered handler does not.
#pragma once
#include <string>

namespace core {

// True for "http://" or "https://" (scheme in any case) followed by a host
// (a name, an IPv4 address or a bracketed IPv6 address) with an optional
// port of 1 to 65535, then nothing or a path, query or fragment starting
// with '/', '?' or '#'. Refused: no host, user information ('@' before the
// host), any control character, space, backslash, quote or angle bracket,
// and texts longer than 2048 characters.
bool IsWebAddress(const std::wstring& address);

}  // namespace core
