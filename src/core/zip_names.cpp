// Entry names of the ZIP reader: UTF-8 decoding and the cleaning that keeps a
// listed name from pointing above the archive's root.
#include "core/zip_reader.h"

namespace core {
namespace {

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
int SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are refused because they could only lead overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // Above U+FFFF the value becomes a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and
    // then 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

bool StripClimb(std::u16string& name) {
    static const char16_t* const kClimbs[] = {u"\\..\\", u"\\../", u"/../", u"/..\\"};
    for (const char16_t* climb : kClimbs) {
        size_t at = name.find(climb);
        if (at != std::u16string::npos) {
            // Drops everything up to and including the first climb found; the caller repeats until
            // none is left.
            name.erase(0, at + 4);
            return true;
        }
    }
    return false;
}

}  // namespace

std::u16string Utf8ToUtf16(const char* text, size_t length) {
    std::u16string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t at = 0;
    while (at < length) {
        int count = SequenceLength(bytes[at]);
        // A bad lead, or a sequence cut off by the end, costs one byte and one U+FFFD.
        if (count == 0 || at + count > length) {
            out.push_back(u'\uFFFD');
            ++at;
            continue;
        }
        // 0x7F >> count keeps the lead's payload bits: 0x1F, 0x0F or 0x07.
        uint32_t cp = count == 1 ? bytes[at] : bytes[at] & (0x7F >> count);
        bool valid = true;
        for (int i = 1; i < count; ++i) {
            uint8_t b = bytes[at + i];
            valid = valid && (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        static const uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, values past U+10FFFF and surrogate halves; only the lead is
        // skipped, so each of its continuation bytes then becomes a U+FFFD of its own.
        if (!valid || cp < kMinimum[count] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++at;
            continue;
        }
        AppendCodePoint(out, cp);
        at += count;
    }
    return out;
}

std::u16string CleanZipEntryName(std::u16string name) {
    for (;;) {
        // One strip per pass, repeated until nothing applies: "C:/a/../b" loses "C:", then "/",
        // then "a/../", leaving "b".
        if (name.size() >= 2 && name[1] == u':') {
            name.erase(0, 2);
        } else if (!name.empty() && (name[0] == u'\\' || name[0] == u'/')) {
            name.erase(0, 1);
        } else if (!StripClimb(name)) {
            return name;
        }
    }
}

}  // namespace core
