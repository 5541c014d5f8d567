// An independent writer of legacy history files for the tests: plain big-endian bytes built here,
// never through the product's readers or types, so that a fault in the readers cannot hide itself
// in a fixture written the same wrong way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace legacy_fixture {

// Header magics written as length-prefixed strings; BuildIndex uses the index magic unless told
// otherwise, and each MessageFile is given one of the other two by the test.
const char kIndexMagic[] = "VANTOR MESSAGE HISTORY INDEX FILE, VANTOR SOFTWARE";
const char kMessageMagic[] = "VANTOR MESSAGE HISTORY FILE, VANTOR SOFTWARE";
const char kMeetingMagic[] = "VANTOR MESSAGE HISTORY MEETING FILE, VANTOR SOFTWARE";

// Converts to UTF-8 in two calls: the first has no buffer and answers the byte count n, and the
// second fills a string of exactly n bytes. Empty text returns at once, so no zero-length
// conversion is asked for.
inline std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &s[0], n,
                          nullptr, nullptr);
    return s;
}

// The two words of a packed date: kind 1 (date and time), time zone 0.
struct Date {
    uint32_t w1 = 0;
    uint32_t w2 = 0;
};

// w1 holds bit 30 (the kind), the year shifted by 4 and the month in the low 4 bits. w2 holds the
// day from bit 27, hour from 22, minute from 16, second from 10 and milliseconds in the low 10
// bits. Each value must fit its field or it spills into the next. Example: MakeDate(2008, 3, 1, 8)
// gives w1 = 0x40007D83 and w2 = 0x0A000000.
inline Date MakeDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    Date date;
    date.w1 = (1u << 30) | (static_cast<uint32_t>(y) << 4) | static_cast<uint32_t>(mo);
    date.w2 = (static_cast<uint32_t>(d) << 27) | (static_cast<uint32_t>(h) << 22) |
              (static_cast<uint32_t>(mi) << 16) | (static_cast<uint32_t>(s) << 10) |
              static_cast<uint32_t>(ms);
    return date;
}

// Builds a file image byte by byte, every number big-endian. Each method appends and returns
// *this, so fields chain in file order.
class Writer {
public:
    Writer& U8(uint8_t v)
    {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    Writer& U16(uint16_t v) { return U8(static_cast<uint8_t>(v >> 8)).U8(static_cast<uint8_t>(v)); }
    // Most significant byte first: U32(0x01020304) appends 01 02 03 04.
    Writer& U32(uint32_t v)
    {
        return U8(static_cast<uint8_t>(v >> 24))
            .U8(static_cast<uint8_t>(v >> 16))
            .U8(static_cast<uint8_t>(v >> 8))
            .U8(static_cast<uint8_t>(v));
    }
    Writer& Id(uint32_t p1, uint32_t p2) { return U32(p1).U32(p2); }
    Writer& DateW(const Date& d) { return U32(d.w1).U32(d.w2); }
    // A string is a U32 byte count followed by the bytes, with no terminator: Str("2.1.0") appends
    // 00 00 00 05 and then the five characters.
    Writer& Str(const std::string& bytes)
    {
        U32(static_cast<uint32_t>(bytes.size()));
        m_bytes += bytes;
        return *this;
    }
    // Text is stored as UTF-8, so the count is of UTF-8 bytes, not characters.
    Writer& StrW(const std::wstring& text) { return Str(Utf8(text)); }
    // Appends bytes with no count, for hand-made or damaged content.
    Writer& Raw(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }

    // The current length, which is also the offset the next appended field will have.
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    std::string& Bytes() { return m_bytes; }

    // Replaces any file at path. An nKeep below the size writes only the first nKeep bytes, giving
    // a cut file. When there is nothing to write, no WriteFile call is made and an empty file is
    // left. Answers true only when every kept byte was written.
    bool Save(const std::wstring& path, size_t nKeep = std::string::npos) const
    {
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const DWORD n = static_cast<DWORD>(nKeep < m_bytes.size() ? nKeep : m_bytes.size());
        DWORD dwWritten = 0;
        const BOOL ok = n == 0 || ::WriteFile(h, m_bytes.data(), n, &dwWritten, nullptr);
        ::CloseHandle(h);
        return ok && dwWritten == n;
    }

private:
    std::string m_bytes;
};

struct Id {
    uint32_t p1 = 0;
    uint32_t p2 = 0;
};

struct Record {
    std::wstring textA;
    Date date;
    Id sender;
    std::wstring senderName;
    Id receiver;
    std::wstring recvName;
    std::wstring textB;
    uint16_t type = 0;
};

// A peer message file or the meetings file: header, then blocks whose offsets are remembered.
class MessageFile {
public:
    // The header is magic, version, then owner ID. Only the exact version text "2.2.0" makes each
    // record carry a trailing U16 type; any other version leaves it out.
    MessageFile(const char* pszMagic, const char* pszVersion, Id owner) : m_bTyped(false)
    {
        m_w.Str(pszMagic).Str(pszVersion).Id(owner.p1, owner.p2);
        m_bTyped = std::string(pszVersion) == "2.2.0";
    }
    // Appends a block; answers its offset.
    uint32_t Block(const std::vector<Record>& records)
    {
        // The answer is the offset of the block's record-count word. With a header magic of M
        // bytes and version "2.1.0", the first block sits at 4 + M + 4 + 5 + 8 = M + 21.
        const uint32_t offset = m_w.Size();
        m_w.U32(static_cast<uint32_t>(records.size()));
        for (const Record& r : records) {
            m_w.StrW(r.textA)
                .DateW(r.date)
                .Id(r.sender.p1, r.sender.p2)
                .StrW(r.senderName)
                .Id(r.receiver.p1, r.receiver.p2)
                .StrW(r.recvName)
                .StrW(r.textB);
            if (m_bTyped)
                m_w.U16(r.type);
        }
        return offset;
    }
    // Direct access to the image, for Raw bytes or to Save the file once its blocks are written.
    Writer& W() { return m_w; }

private:
    Writer m_w;
    bool m_bTyped;
};

struct DayEntry {
    Date date;
    std::wstring name1;
    std::wstring name2;
    uint32_t offset1 = 0;
    uint32_t offset2 = 0;
};

struct PeerEntry {
    Id id;
    std::wstring name;
    uint32_t value = 0;
    std::vector<DayEntry> days;
};

struct MeetingEntry {
    std::wstring name;
    uint32_t offset = 0;
    Date date;
    uint32_t a = 0;
    uint32_t b = 0;
};

struct DateEntry {
    Date date;
    std::vector<MeetingEntry> meetings;
};

// Layout: the header (magic, version, owner), then a peer count. Each peer has its ID, name, value
// and day count, followed by each day's date, two names and two offsets. Next comes a date count,
// and each date has its meeting count and each meeting's name, offset, date and two words. Version
// and magic are parameters so that a test can write another header. The Writer is returned for the
// caller to Save, whole or cut.
inline Writer BuildIndex(Id owner, const std::vector<PeerEntry>& peers,
                         const std::vector<DateEntry>& dates, const char* pszVersion = "2.1.0",
                         const char* pszMagic = kIndexMagic)
{
    Writer w;
    w.Str(pszMagic).Str(pszVersion).Id(owner.p1, owner.p2);
    w.U32(static_cast<uint32_t>(peers.size()));
    for (const PeerEntry& p : peers) {
        w.Id(p.id.p1, p.id.p2).StrW(p.name).U32(p.value).U32(static_cast<uint32_t>(p.days.size()));
        for (const DayEntry& d : p.days)
            w.DateW(d.date).StrW(d.name1).StrW(d.name2).U32(d.offset1).U32(d.offset2);
    }
    w.U32(static_cast<uint32_t>(dates.size()));
    for (const DateEntry& d : dates) {
        w.DateW(d.date).U32(static_cast<uint32_t>(d.meetings.size()));
        for (const MeetingEntry& m : d.meetings)
            w.StrW(m.name).U32(m.offset).DateW(m.date).U32(m.a).U32(m.b);
    }
    return w;
}

// Folders from the shared test equipment.
using sktest::RemoveTree;
using sktest::TempFolder;

}  // namespace legacy_fixture
