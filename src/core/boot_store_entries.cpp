/*
 * Pulls RAM-disk image paths out of a boot store in its two forms. For the hive form,
 * PathOfDeviceRecord scans a device record's bytes for UTF-16 texts that start with a backslash,
 * reads them with TextAt and keeps the last one. For the journal form, RamdiskImagesOfJournal
 * replays the command lines in order. It uses IdAfter to find the object each /set or /delete
 * names and keeps one image per object that still exists.
 */
#include "core/boot_store_entries.h"

#include <algorithm>
#include <utility>

namespace core::bootstore {

namespace {

// The zero-ended UTF-16 text at `at`, or empty when it is cut off or holds
// a control character.
std::wstring TextAt(const uint8_t* data, size_t size, size_t at) {
    std::wstring text;
    for (size_t i = at; i + 1 < size; i += 2) {
        // Little-endian: the byte at i is the low half of the unit.
        const wchar_t unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) return text;
        // A control character means these bytes are not text, so the whole run is dropped rather
        // than cut short.
        if (unit < 0x20) return std::wstring();
        text += unit;
    }
    // Running out of bytes before the terminating zero also yields empty.
    return std::wstring();
}

// "{id}" following `verb` in a journal line, and where it ends.
bool IdAfter(const std::wstring& line, const std::wstring& verb, std::wstring& id, size_t& end) {
    const size_t at = line.find(verb);
    if (at == std::wstring::npos) return false;
    const size_t open = at + verb.size();
    const size_t close = line.find(L'}', open);
    // The brace must follow the verb directly, and a closing brace must exist, or the line names
    // no object.
    if (open >= line.size() || line[open] != L'{' || close == std::wstring::npos) return false;
    id = line.substr(open, close + 1 - open);
    end = close + 1;
    return true;
}

}  // namespace

std::wstring PathOfDeviceRecord(const uint8_t* data, size_t size) {
    std::wstring found;
    for (size_t at = 0; data && at + 3 < size; ++at) {
        // Every byte offset is tried, because a text may start at an odd offset inside the record.
        if (data[at] != '\\' || data[at + 1] != 0) continue;
        std::wstring text = TextAt(data, size, at);
        // A lone backslash, or a run dropped by TextAt, is not kept as a path.
        if (text.size() < 2) continue;
        // A text of 5 units takes 10 bytes plus a 2-byte zero. Adding 11 here and 1 in the loop
        // lands just past the zero.
        at += text.size() * 2 + 1;  // the backslashes inside it start no text of their own
        found = std::move(text);
    }
    return found;
}

std::vector<std::wstring> RamdiskImagesOfJournal(const std::vector<std::wstring>& lines) {
    std::vector<std::pair<std::wstring, std::wstring>> images;  // object, image
    const std::wstring device = L" device ramdisk=[";
    for (const std::wstring& line : lines) {
        std::wstring id;
        size_t end = 0;
        if (IdAfter(line, L"/delete ", id, end)) {
            // A deleted object drops out; a later /set on the same id adds it again at the end of
            // the order.
            images.erase(std::remove_if(images.begin(), images.end(), [&](const auto& image) { return image.first == id; }),
                         images.end());
            continue;
        }
        if (!IdAfter(line, L"/set ", id, end) || line.compare(end, device.size(), device) != 0) continue;
        const size_t bracket = line.find(L']', end + device.size());
        if (bracket == std::wstring::npos) continue;
        const size_t comma = line.find(L',', bracket);
        // The path runs from after the bracket up to the comma before the options id, or to the
        // end of the line when there is no comma.
        std::wstring path = line.substr(bracket + 1, comma == std::wstring::npos ? std::wstring::npos : comma - bracket - 1);
        auto known = std::find_if(images.begin(), images.end(), [&](const auto& image) { return image.first == id; });
        // A repeated /set replaces the path but keeps the object's first place in the order.
        if (known != images.end()) known->second = std::move(path);
        else images.emplace_back(id, std::move(path));
    }
    std::vector<std::wstring> paths;
    for (auto& image : images) paths.push_back(std::move(image.second));
    return paths;
}

}  // namespace core::bootstore
