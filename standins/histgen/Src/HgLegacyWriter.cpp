/*
 * Writes the plan's legacy history as big-endian files. CBigEndian collects bytes in memory:
 * integers high byte first, strings as a 32-bit length and then the bytes, text as UTF-8, and IDs
 * and packed dates as two 32-bit words each. Write builds the owner's index while it writes each
 * peer's message file, then adds the meeting records to the same index, and writes the owner's
 * meetings file and last the index. Each peer and meeting draws from its own stream of the plan,
 * so the order of draws inside a loop decides the output bytes.
 */
#include "HgLegacyWriter.h"

#include "HgCalendar.h"
#include "HgFiles.h"

#include <vector>

const char* const kHgLegacyIndexMagic = "VANTOR MESSAGE HISTORY INDEX FILE, VANTOR SOFTWARE";
const char* const kHgLegacyMessageMagic = "VANTOR MESSAGE HISTORY FILE, VANTOR SOFTWARE";
const char* const kHgLegacyMeetingMagic = "VANTOR MESSAGE HISTORY MEETING FILE, VANTOR SOFTWARE";

namespace {

const int kZone = 480;  // the client's clock ran at UTC+8

class CBigEndian {
public:
    void U16(uint32_t v)
    {
        m_bytes += static_cast<char>((v >> 8) & 0xFF);
        m_bytes += static_cast<char>(v & 0xFF);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Bytes(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        m_bytes += s;
    }
    void Str(const std::wstring& s) { Bytes(HgUtf8(s)); }
    void Id(const HgUserID& id)
    {
        U32(id.first);
        U32(id.second);
    }
    void Date(const HgPackedWords& w)
    {
        U32(w.word1);
        U32(w.word2);
    }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    const std::string& Data() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Returns the date only, packed at the client's zone.
HgPackedWords DayWords(int day)
{
    int y, m, d;
    HgDateFromDay(day, y, m, d);
    return HgPackDate(y, m, d, kZone);
}

// Splits the second of the day. Example: 45296 gives 12:34:56.
HgPackedWords TimeWords(int day, int second, int millisecond)
{
    int y, m, d;
    HgDateFromDay(day, y, m, d);
    return HgPackDateTime(y, m, d, second / 3600, second / 60 % 60, second % 60, millisecond,
                          kZone);
}

// The first text of a record is the sender's font; the import does not use it.
const wchar_t* const kFontText = L"宋体,9,0";

}  // namespace

CHgLegacyWriter::CHgLegacyWriter(const CHgPlan& plan, const CHgTextMaker& texts)
    : m_plan(plan), m_texts(texts)
{
}

bool CHgLegacyWriter::Write(const std::wstring& folder, HgSummary& summary, std::wstring& error)
{
    // contacts[0] is taken as the owner, so the plan must hold at least one contact.
    const HgContact& owner = m_plan.contacts[0];
    // A default ID, used as the receiver of meeting messages.
    const HgUserID nobody;
    CBigEndian index;
    index.Bytes(kHgLegacyIndexMagic);
    index.Bytes("2.2.0");
    index.Id(owner.id);
    index.U32(static_cast<uint32_t>(m_plan.legacyPeers.size()));

    std::wstring text;
    std::vector<HgStamp> stamps;
    for (size_t p = 0; p < m_plan.legacyPeers.size(); ++p) {
        const HgContact& peer = m_plan.legacyPeers[p];
        // Even positions (0, 2, …) use form "2.2.0" with a type field after each record. Odd
        // positions use "2.1.0".
        const bool typed = p % 2 == 0;
        CBigEndian file;
        file.Bytes(kHgLegacyMessageMagic);
        file.Bytes(typed ? "2.2.0" : "2.1.0");
        file.Id(owner.id);

        CHgRandom r = m_plan.Stream(kHgStreamLegacyPeer + p);
        CHgPlan::MakeStamps(r, peer.messages, m_plan.legacyDayFrom, m_plan.legacyDayTo, stamps);
        struct Day {
            int day;
            uint32_t offset;
        };
        std::vector<Day> days;
        // Each run of consecutive stamps with the same day becomes one day block: a count, then
        // its records.
        for (size_t i = 0; i < stamps.size();) {
            size_t j = i;
            while (j < stamps.size() && stamps[j].day == stamps[i].day) ++j;
            // The offset is taken before the count is written, so the index points at the block's
            // count word.
            days.push_back(Day{stamps[i].day, file.Size()});
            file.U32(static_cast<uint32_t>(j - i));
            for (size_t k = i; k < j; ++k) {
                const bool fromOwner = r.Chance(500);
                uint32_t type = 0;
                if (typed) {
                    // A roll below 20 gives type 16 and a roll from 20 to 29 gives type 3.
                    // Example: roll 25 gives 3. Records with a non-zero type get a notice text
                    // instead of a message.
                    const uint32_t roll = r.Below(1000);
                    type = roll < 20 ? 16 : (roll < 30 ? 3 : 0);
                }
                if (type != 0)
                    m_texts.Notice(r, text);
                else
                    m_texts.Message(r, text, false);
                const HgContact& sender = fromOwner ? owner : peer;
                const HgContact& receiver = fromOwner ? peer : owner;
                // Record layout: font text, time, sender ID and alias, receiver ID and alias,
                // text, and in "2.2.0" only a 16-bit type.
                file.Str(kFontText);
                file.Date(
                    TimeWords(stamps[k].day, stamps[k].second, static_cast<int>(r.Below(1000))));
                file.Id(sender.id);
                file.Str(sender.alias);
                file.Id(receiver.id);
                file.Str(receiver.alias);
                file.Str(text);
                if (typed)
                    file.U16(type);
            }
            i = j;
        }
        summary.legacyMessages += peer.messages;

        // The peer's index entry is its ID, alias, message count and day count. Each day then has
        // its date, both aliases, the block offset in the peer's file and a zero.
        index.Id(peer.id);
        index.Str(peer.alias);
        index.U32(peer.messages);
        index.U32(static_cast<uint32_t>(days.size()));
        for (const Day& d : days) {
            index.Date(DayWords(d.day));
            index.Str(owner.alias);
            index.Str(peer.alias);
            index.U32(d.offset);
            index.U32(0);
        }
        // The file is named by the peer's ID text, widened one char at a time. A failure returns
        // at once and leaves earlier files in place.
        if (!HgWriteFile(folder + std::wstring(peer.idText.begin(), peer.idText.end()) + L".msg",
                         file.Data(), error))
            return false;
    }

    // Meetings: one per date, their messages in the owner's meetings file.
    CBigEndian meetingsFile;
    meetingsFile.Bytes(kHgLegacyMeetingMagic);
    meetingsFile.Bytes("2.1.0");
    meetingsFile.Id(owner.id);
    // The meeting count follows all the peer entries in the index.
    index.U32(static_cast<uint32_t>(m_plan.legacyMeetings.size()));
    // Attendee number 0 is the owner, and k ≥ 1 is legacyPeers[k-1].
    auto attendee = [&](uint32_t k) -> const HgContact& {
        return k == 0 ? owner : m_plan.legacyPeers[k - 1];
    };
    for (const HgMeeting& meeting : m_plan.legacyMeetings) {
        CHgRandom r = m_plan.Stream(kHgStreamLegacyMeeting + meeting.ordinal);
        const uint32_t offset = meetingsFile.Size();
        meetingsFile.U32(meeting.messages);
        int second = meeting.second;
        const uint32_t attendeeCount = static_cast<uint32_t>(meeting.attendees.size());
        for (uint32_t k = 0; k < meeting.messages; ++k) {
            // The first message comes from the initiator. Each later one comes from an attendee
            // picked with the stream.
            const HgContact& sender =
                attendee(k == 0 ? meeting.initiator : meeting.attendees[r.Below(attendeeCount)]);
            m_texts.Message(r, text, false);
            meetingsFile.Str(kFontText);
            meetingsFile.Date(TimeWords(meeting.day, second, 0));
            meetingsFile.Id(sender.id);
            meetingsFile.Str(sender.alias);
            // Meeting records carry the default ID and an empty alias as receiver.
            meetingsFile.Id(nobody);
            meetingsFile.Str(std::wstring());
            meetingsFile.Str(text);
            // The time is clamped so it stays within the meeting's day. Example: 86390 + 10 gives
            // 86400, which becomes 86399.
            second = second + 10 + static_cast<int>(r.Below(170));
            if (second > 86399)
                second = 86399;
        }
        summary.legacyMessages += meeting.messages;

        index.Date(DayWords(meeting.day));
        index.U32(1);
        // The name is drawn after the messages from the same stream, so a change to the message
        // draws changes the name.
        index.Str(CHgTextMaker::MeetingName(r, meeting.ordinal));
        index.U32(offset);
        index.Date(TimeWords(meeting.day, meeting.second, 0));
        index.U32(attendeeCount);
        index.U32(0);
    }
    const std::wstring ownerText(owner.idText.begin(), owner.idText.end());
    if (!HgWriteFile(folder + ownerText + L".msg", meetingsFile.Data(), error))
        return false;
    // The index is written last, only after the meetings file has been written.
    return HgWriteFile(folder + ownerText + L".ind", index.Data(), error);
}
