// ZIP reader over a buffer in memory. The central directory is checked in
// full when the archive is opened; an entry's own bytes are checked when it
// is unpacked.
#include "core/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace core {
namespace {

// Stamped in every Archive; ArchiveOf compares it to tell an open archive from any other pointer,
// and ZipClose clears it before freeing.
constexpr uint32_t kHandleMagic = 0x5A495052;  // "ZIPR"
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxCommentSize = 0xFFFF;
constexpr uint32_t kFolderAttribute = 0x10;
constexpr uint16_t kEncryptedFlag = 0x0001;
constexpr uint64_t kUnixToFileTime = 116444736000000000ull;  // 1601 to 1970 in 100 ns

struct Entry {
    std::u16string name;
    uint32_t attributes;
    uint16_t method;
    uint16_t flags;
    uint32_t crc;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint32_t localOffset;
    uint64_t modifiedTime;  // FILETIME value
    uint64_t accessTime;
    uint64_t creationTime;
};

// What a ZipHandle points to: data is borrowed from the caller, and entries is filled once by
// ReadCentralDirectory.
struct Archive {
    uint32_t magic = kHandleMagic;
    const uint8_t* data = nullptr;
    size_t length = 0;
    std::vector<Entry> entries;
};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (static_cast<uint32_t>(Le16(p + 2)) << 16); }
uint64_t Le64(const uint8_t* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Years start in March, so January and February count in the previous year and the leap day
    // falls last.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(year - era * 400);
    // Day of the March-based year: March 1 gives 0, and January 1 gives (1530 + 2) / 5 = 306.
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 days lie between 0000-03-01 and 1970-01-01, so 1970-01-01 yields 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

uint64_t DosTimeToFileTime(uint16_t time, uint16_t date) {
    // Month and day are clamped into range, so an all-zero DOS date reads as 1980-01-01 instead of
    // failing.
    unsigned month = std::clamp((date >> 5) & 0xF, 1, 12);
    unsigned day = std::clamp(date & 0x1F, 1, 31);
    int64_t days = DaysFromCivil(1980 + (date >> 9), month, day);
    // Hours sit in bits 11 to 15, minutes in bits 5 to 10 and halved seconds in bits 0 to 4, so a
    // seconds field of 29 means 58 s.
    int64_t seconds = days * 86400 + (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
    return kUnixToFileTime + static_cast<uint64_t>(seconds) * 10000000ull;
}

// Extra fields that carry better times than the DOS stamp: NTFS (0x000A)
// and the extended Unix stamp (0x5455).
void ReadExtraTimes(const uint8_t* extra, size_t length, Entry& entry) {
    size_t at = 0;
    // Each extra record is a 16-bit id, a 16-bit size and that many body bytes; a record that
    // overruns the field ends the scan.
    while (at + 4 <= length) {
        uint16_t id = Le16(extra + at), size = Le16(extra + at + 2);
        const uint8_t* body = extra + at + 4;
        if (at + 4 + size > length) return;
        // NTFS layout: four reserved bytes, then attribute tag 1 of at least 24 bytes holding the
        // modified, access and creation FILETIMEs; size >= 32 keeps all three reads inside the
        // body.
        if (id == 0x000A && size >= 32 && Le16(body + 4) == 1 && Le16(body + 6) >= 24) {
            entry.modifiedTime = Le64(body + 8);
            entry.accessTime = Le64(body + 16);
            entry.creationTime = Le64(body + 24);
        } else if (id == 0x5455 && size >= 5 && (body[0] & 1)) {
            // Read as signed, so stamps before 1970 fall below kUnixToFileTime.
            int64_t unixTime = static_cast<int32_t>(Le32(body + 1));
            entry.modifiedTime = kUnixToFileTime + static_cast<uint64_t>(unixTime * 10000000);
        }
        at += 4 + size;
    }
}

// Windows attributes from the external attributes: the low byte is the DOS
// set for every maker we meet; a Unix folder mode or a trailing separator
// also marks a folder.
uint32_t EntryAttributes(uint16_t madeBy, uint32_t external, const std::u16string& rawName) {
    uint32_t attributes = external & 0xFF;
    // The maker's host system sits in the high byte of its version field; 3 is Unix, whose file
    // mode takes the high 16 bits of the external attributes, with 0x4000 marking a folder.
    const bool unixMaker = (madeBy >> 8) == 3;
    if (unixMaker && ((external >> 16) & 0xF000) == 0x4000) attributes |= kFolderAttribute;
    // Tested on the raw name, since cleaning can strip a name such as "/" down to nothing.
    if (!rawName.empty() && (rawName.back() == u'/' || rawName.back() == u'\\')) attributes |= kFolderAttribute;
    return attributes;
}

bool FindEndRecord(const uint8_t* data, size_t length, size_t& at) {
    if (length < kEndRecordSize) return false;
    // Only a comment of at most 0xFFFF bytes may follow the end record, so the record starts no
    // lower than length - 22 - 0xFFFF.
    size_t lowest = length - kEndRecordSize > kMaxCommentSize ? length - kEndRecordSize - kMaxCommentSize : 0;
    // Scans backwards from the last position where a whole record fits, lowest included, so the
    // match nearest the end wins.
    for (size_t pos = length - kEndRecordSize + 1; pos-- > lowest;) {
        // A signature whose stated comment would run past the buffer is passed over, and the scan
        // goes on.
        if (Le32(data + pos) == kEndSignature && pos + kEndRecordSize + Le16(data + pos + 20) <= length) {
            at = pos;
            return true;
        }
    }
    return false;
}

bool ReadCentralEntry(const uint8_t* p, size_t available, Entry& entry, size_t& consumed) {
    if (available < kCentralHeaderSize || Le32(p) != kCentralSignature) return false;
    size_t nameLength = Le16(p + 28), extraLength = Le16(p + 30), commentLength = Le16(p + 32);
    // consumed also spans the variable name, extra and comment parts, and it is checked before any
    // of them is read.
    consumed = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (consumed > available) return false;
    entry.flags = Le16(p + 8);
    entry.method = Le16(p + 10);
    entry.crc = Le32(p + 16);
    entry.compressedSize = Le32(p + 20);
    entry.uncompressedSize = Le32(p + 24);
    entry.localOffset = Le32(p + 42);
    // Sizes must fit the signed record fields; 0xFFFFFFFF would mean ZIP64.
    if (entry.compressedSize > 0x7FFFFFF0u || entry.uncompressedSize > 0x7FFFFFF0u) return false;
    // The DOS stamp is the default; extra fields may replace it, and access or creation times
    // still zero fall back to it.
    entry.modifiedTime = DosTimeToFileTime(Le16(p + 12), Le16(p + 14));
    entry.accessTime = entry.creationTime = 0;
    ReadExtraTimes(p + kCentralHeaderSize + nameLength, extraLength, entry);
    if (entry.accessTime == 0) entry.accessTime = entry.modifiedTime;
    if (entry.creationTime == 0) entry.creationTime = entry.modifiedTime;
    std::u16string rawName = Utf8ToUtf16(reinterpret_cast<const char*>(p + kCentralHeaderSize), nameLength);
    entry.attributes = EntryAttributes(Le16(p + 4), Le32(p + 38), rawName);
    entry.name = CleanZipEntryName(rawName);
    // Cut to 259 characters so the name and its terminator fit ZipEntryInfo::name.
    if (entry.name.size() > kZipNameChars - 1) entry.name.resize(kZipNameChars - 1);
    return true;
}

bool ReadCentralDirectory(Archive& archive) {
    size_t end = 0;
    if (!FindEndRecord(archive.data, archive.length, end)) return false;
    const uint8_t* record = archive.data + end;
    uint32_t count = Le16(record + 10);
    uint32_t directorySize = Le32(record + 12), directoryOffset = Le32(record + 16);
    if (Le16(record + 4) != 0 || Le16(record + 6) != 0) return false;  // spanned archives
    // The directory must end at or before the end record; the check subtracts so that the sum
    // cannot overflow.
    if (directoryOffset > end || directorySize > end - directoryOffset) return false;
    // Each header takes at least 46 bytes, so a 460-byte directory allows at most 10 entries; a
    // larger count is refused before reserve allocates for it.
    if (count > directorySize / kCentralHeaderSize) return false;
    archive.entries.reserve(count);
    const uint8_t* p = archive.data + directoryOffset;
    size_t left = directorySize;
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        size_t consumed = 0;
        if (!ReadCentralEntry(p, left, entry, consumed)) return false;
        archive.entries.push_back(std::move(entry));
        p += consumed;
        left -= consumed;
    }
    return true;
}

Archive* ArchiveOf(ZipHandle handle, uint32_t& result) {
    auto* archive = static_cast<Archive*>(handle);
    // Null gives kZipBadArgument and a wrong magic gives kZipWrongHandle; the archive is returned
    // only with kZipOk.
    result = !archive ? kZipBadArgument : archive->magic != kHandleMagic ? kZipWrongHandle : kZipOk;
    return result == kZipOk ? archive : nullptr;
}

void StoreFileTime(uint64_t value, ZipFileTime& out) {
    out.low = static_cast<uint32_t>(value);
    out.high = static_cast<uint32_t>(value >> 32);
}

// Locates the entry's packed bytes behind its local header.
uint32_t LocateData(const Archive& archive, const Entry& entry, const uint8_t*& data) {
    size_t offset = entry.localOffset;
    if (offset > archive.length || archive.length - offset < kLocalHeaderSize) return kZipReadFailure;
    const uint8_t* local = archive.data + offset;
    if (Le32(local) != kLocalSignature) return kZipCorrupt;
    // The name and extra lengths come from the local header, which may differ from the central
    // record's.
    size_t start = offset + kLocalHeaderSize + Le16(local + 26) + Le16(local + 28);
    // The packed bytes must fit after that start; a shortfall counts as a read failure, not
    // corruption.
    if (start > archive.length || archive.length - start < entry.compressedSize) return kZipReadFailure;
    data = archive.data + start;
    return kZipOk;
}

uint32_t CopyStored(const Entry& entry, const uint8_t* data, uint8_t* out, uint32_t limit) {
    if (entry.compressedSize != entry.uncompressedSize) return kZipCorrupt;
    uint32_t count = std::min(entry.uncompressedSize, limit);
    if (count) std::memcpy(out, data, count);
    // A partial copy returns before the CRC check, because the CRC covers the whole entry.
    if (count < entry.uncompressedSize) return kZipMoreData;
    return crc32(0, out, count) == entry.crc ? kZipOk : kZipCorrupt;
}

uint32_t Inflate(const Entry& entry, const uint8_t* data, uint8_t* out, uint32_t limit) {
    z_stream stream{};
    // Negative window bits select raw deflate with no zlib header, which is how ZIP stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return kZipCorrupt;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = entry.compressedSize;
    stream.next_out = out;
    stream.avail_out = limit;
    // All input and output are in memory, so one call with Z_FINISH does the whole job.
    int status = inflate(&stream, Z_FINISH);
    uint32_t produced = static_cast<uint32_t>(stream.total_out);
    inflateEnd(&stream);
    if (status == Z_STREAM_END) {
        // Even a finished stream must give exactly the declared size and CRC.
        bool whole = produced == entry.uncompressedSize && crc32(0, out, produced) == entry.crc;
        return whole ? kZipOk : kZipCorrupt;
    }
    // Output full with input left over: the caller asked for less than all.
    if ((status == Z_BUF_ERROR || status == Z_OK) && stream.avail_out == 0 && produced == limit) return kZipMoreData;
    return kZipCorrupt;
}

}  // namespace

ZipHandle ZipOpenMemory(const void* buffer, size_t length) {
    if (!buffer || length == 0) return nullptr;
    auto* archive = new (std::nothrow) Archive;
    if (!archive) return nullptr;
    archive->data = static_cast<const uint8_t*>(buffer);
    archive->length = length;
    if (!ReadCentralDirectory(*archive)) {
        ZipClose(archive);
        return nullptr;
    }
    return archive;
}

uint32_t ZipGetEntry(ZipHandle handle, int32_t index, ZipEntryInfo* entry) {
    uint32_t result = kZipOk;
    Archive* archive = ArchiveOf(handle, result);
    if (!archive) return result;
    // entry must be non-null, and -1 is allowed as the count request.
    if (!entry || index < -1 || index >= static_cast<int32_t>(archive->entries.size())) return kZipBadArgument;
    if (index == -1) {
        entry->index = static_cast<int32_t>(archive->entries.size());
        return kZipOk;
    }
    const Entry& source = archive->entries[index];
    entry->index = index;
    // Zeroing the whole array supplies the terminator; names are at most 259 characters, so the
    // copy fits.
    std::fill(std::begin(entry->name), std::end(entry->name), u'\0');
    std::copy(source.name.begin(), source.name.end(), entry->name);
    entry->attributes = source.attributes;
    StoreFileTime(source.accessTime, entry->accessTime);
    StoreFileTime(source.creationTime, entry->creationTime);
    StoreFileTime(source.modifiedTime, entry->modifiedTime);
    // ReadCentralEntry capped both sizes at 0x7FFFFFF0, so these casts stay non-negative.
    entry->compressedSize = static_cast<int32_t>(source.compressedSize);
    entry->uncompressedSize = static_cast<int32_t>(source.uncompressedSize);
    return kZipOk;
}

uint32_t ZipUnpackEntry(ZipHandle handle, int32_t index, void* buffer, uint32_t limit) {
    uint32_t result = kZipOk;
    Archive* archive = ArchiveOf(handle, result);
    if (!archive) return result;
    if (index < 0 || index >= static_cast<int32_t>(archive->entries.size())) return kZipBadArgument;
    // A null buffer is accepted only with a zero limit; a non-empty stored entry then gives
    // kZipMoreData.
    if (!buffer && limit) return kZipBadArgument;
    const Entry& entry = archive->entries[index];
    if (entry.flags & kEncryptedFlag) return kZipCorrupt;
    const uint8_t* data = nullptr;
    result = LocateData(*archive, entry, data);
    if (result != kZipOk) return result;
    auto* out = static_cast<uint8_t*>(buffer);
    if (entry.method == 0) return CopyStored(entry, data, out, limit);
    if (entry.method == 8) return Inflate(entry, data, out, limit);
    return kZipCorrupt;
}

void ZipClose(ZipHandle handle) {
    uint32_t result = kZipOk;
    Archive* archive = ArchiveOf(handle, result);
    if (!archive) return;
    archive->magic = 0;
    delete archive;
}

}  // namespace core
