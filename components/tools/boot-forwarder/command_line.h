// The argument text of a command line: what follows the program name,
// exactly as it stands (quotes, spaces and every character kept), after
// the blanks that separate it from the name.
#pragma once

inline const wchar_t* ArgumentText(const wchar_t* line) {
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}
