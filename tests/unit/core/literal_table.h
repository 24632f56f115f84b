// Reads a literal table of assets/literals the way the literal generator
// does, so pure tests can check the program's real texts.
#pragma once
#include <fstream>
#include <map>
#include <string>

namespace testing_literals {

// The number of continuation bytes follows from the lead byte, and each adds 6 bits; the bytes are
// not validated. With a 2-byte wchar_t, code points above 0xFFFF become a surrogate pair. For
// example, 0x1F600 minus 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
inline std::wstring FromUtf8(const std::string& bytes) {
    std::wstring out;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        unsigned long code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut short at the end of the input uses the bytes that are there, and the jump
        // of i past the end ends the loop.
        for (int k = 1; k <= extra && i + k < bytes.size(); ++k) code = (code << 6) | (bytes[i + k] & 0x3F);
        if (code > 0xFFFF && sizeof(wchar_t) == 2) {
            code -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (code >> 10));
            out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<wchar_t>(code);
        }
        i += 1 + extra;
    }
    return out;
}

// Turns \n, \r and \t into their control characters and reads \x followed by two hex characters as
// one byte. Any other escaped character stands for itself, and a trailing lone backslash is kept.
inline std::string Unescape(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 >= in.size()) {
            out += in[i];
            continue;
        }
        char e = in[++i];
        if (e == 'n') out += '\n';
        else if (e == 'r') out += '\r';
        else if (e == 't') out += '\t';
        else if (e == 'x' && i + 2 < in.size() + 1) {
            out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += e;
    }
    return out;
}

// name -> text of every `W` line of the table.
inline std::map<std::string, std::wstring> ReadTable(const std::string& path) {
    std::map<std::string, std::wstring> table;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Dropping a trailing '\r' makes files with CRLF line ends read the same as LF ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines shorter than 3, '#' comments, and lines without a space in second place are
        // skipped.
        if (line.size() < 3 || line[0] == '#' || line[1] != ' ') continue;
        size_t nameEnd = line.find(' ', 2);
        std::string name = line.substr(2, nameEnd == std::string::npos ? std::string::npos : nameEnd - 2);
        // A name with no text maps to an empty string, and a later line with the same name
        // replaces the earlier one.
        table[name] = nameEnd == std::string::npos ? L"" : FromUtf8(Unescape(line.substr(nameEnd + 1)));
    }
    return table;
}

}  // namespace testing_literals
