// The in-memory model of the legacy history files, which the client kept before the history moved
// into SQLite: one index file per owner, one message file per peer and one meetings file. The
// viewer reads them once, when a database is opened for the first time, and takes them over into
// the database (CLegacyImport); nothing writes them.
//
// Index file (read whole through CFileArchive):
//   str magic kIndexMagic, str version "2.1.0" or "2.2.0", id owner,
//   u32 peer count, per peer: id, str name, u32 value (unused), u32 day count, per day:
//     date, str name 1, str name 2, u32 offset 1 (the day's block in the peer's file), u32 offset 2
//   u32 date count, per date: date, u32 meeting count, per meeting:
//     str name, u32 offset (the meeting's block in the meetings file), date, u32 A, u32 B
// Peer message file: str kMessageMagic, str version (its minor digit is byte 54 of the file), id
//   owner, then message blocks: u32 count, then the records. A 2.1.0 record is str text A, date,
//   id sender, str sender name, id receiver, str receiver name, str text B; a 2.2.0 record adds a
//   16-bit type.
// Meetings file: str kMeetingMagic, str version, id owner, then blocks of 2.1.0 records.
// An offset of 0, or one not below the file's length, means "no block".
//
// Ownership: a history owns its days, a day and a meeting own their messages, a meeting list owns
// its meetings. Counts read from a file are checked against the bytes that remain before anything
// is built from them; the readers throw the streams' codes and never catch them.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>

#include "BX_Plex.h"
#include "LegacyStream.h"
#include "UserID.h"
#include "WinKit/Strings.h"

namespace LegacyFormat {

extern const char kIndexMagic[];    // "VANTOR MESSAGE HISTORY INDEX FILE, VANTOR SOFTWARE"
extern const char kMessageMagic[];  // "VANTOR MESSAGE HISTORY FILE, VANTOR SOFTWARE"
extern const char kMeetingMagic[];  // "VANTOR MESSAGE HISTORY MEETING FILE, VANTOR SOFTWARE"
extern const char kVersion210[];    // "2.1.0"
extern const char kVersion220[];    // "2.2.0"

// Names are kept up to this many characters.
const int kMaxNameLength = 255;

// The fewest bytes each entry can take, for checking counts against the bytes left.
const DWORD kMinPeerEntryBytes = 20;     // id, empty name, value, day count
const DWORD kMinDayEntryBytes = 24;      // date, two empty names, two offsets
const DWORD kMinDateEntryBytes = 12;     // date, meeting count
const DWORD kMinMeetingEntryBytes = 24;  // empty name, offset, date, A, B
const DWORD kMinRecord210Bytes = 40;     // four empty strings, date, two ids
const DWORD kMinRecord220Bytes = 42;     // the same and the type

// Orders dates by year, month and day (the time is ignored), as ComparePackedDates does.
long long DateKey(const CPackedDateTime& date);

}  // namespace LegacyFormat

// Common base of the legacy model.
class CHistorySerializable {
public:
    CHistorySerializable() = default;
    virtual ~CHistorySerializable() = default;
    CHistorySerializable(const CHistorySerializable&) = delete;
    CHistorySerializable& operator=(const CHistorySerializable&) = delete;

    virtual int Clear() { return 0; }
};

// One message record as a block holds it; a 2.2.0 record ends with the message type (else 0).
// The names are as stored (neither cut nor filled in).
struct CLegacyRecord {
    CStringW strTextA, strSenderName, strRecvName, strTextB;
    CHistoryDate date;
    CUserID sender, receiver;
    WORD wType = 0;
};

// Reads the records of one message block one after the other into a record the caller reuses.
// A block's records repeat the same few texts (text A, the two names, which alternate between the
// owner's and the peer's): a text whose bytes equal one of the last two texts of its field is not
// decoded again (the record shares the decoded string). Text B is
// decoded into the record's own buffer, so a reused record costs no allocation once its buffers
// have grown. The stream's codes are thrown on damage.
class CLegacyBlockReader {
public:
    CLegacyBlockReader() : m_pStream(nullptr), m_bTyped(false), m_dwCount(0) {}
    CLegacyBlockReader(const CLegacyBlockReader&) = delete;
    CLegacyBlockReader& operator=(const CLegacyBlockReader&) = delete;

    // Seeks to the block at dwOffset and reads its record count: 2.2.0 records when bTyped, else
    // 2.1.0. False (count 0) when the block is not in this file: offset 0 or not below the file's
    // length. A count that the rest of the file cannot hold throws.
    bool Open(CFileByteStream& ar, DWORD dwOffset, bool bTyped);
    DWORD GetCount() const { return m_dwCount; }
    // The next record of the block; the caller reads at most GetCount() of them.
    void Read(CLegacyRecord& rec);

private:
    struct Text {
        std::string bytes;
        CStringW text;
        bool bRead = false;
    };
    struct Field {
        Text texts[2];
        int iLast = 0;  // the one used last
    };
    void ReadRepeated(Field& field, CStringW& value);

    CFileByteStream* m_pStream;
    bool m_bTyped;
    DWORD m_dwCount;
    // Kept from block to block: the texts a peer's days share are decoded once.
    Field m_textA, m_senderName, m_recvName;
};

// One message record of a peer file or the meetings file.
class CLegacyMessage {
public:
    CLegacyMessage() : m_wType(0) {}
    virtual ~CLegacyMessage() = default;
    CLegacyMessage(const CLegacyMessage&) = delete;
    CLegacyMessage& operator=(const CLegacyMessage&) = delete;

    // Keep at most the first 255 characters.
    void SetSenderName(const CStringW& strName);
    void SetRecvName(const CStringW& strName);
    // The name; an empty one is first filled with the sender's or receiver's ID text.
    const CStringW& GetSenderName();
    const CStringW& GetRecvName();

    CStringW m_strSenderName;
    CStringW m_strRecvName;
    CUserID m_idSender;
    CUserID m_idRecv;
    CStringW m_strTextA;  // a second text of every record; the import does not use it
    CStringW m_strTextB;  // the message's text
    CHistoryDate m_date;
    CUserID m_idThird;  // the day's peer for a person message, the sender for a meeting message
    WORD m_wType;       // 0 unless a 2.2.0 record gave one
};

// One day of a peer in the index, with the messages of its block once read.
class CLegacyP2PDay : public CHistorySerializable {
public:
    CLegacyP2PDay() : m_dwOffset1(0), m_dwOffset2(0) {}
    ~CLegacyP2PDay() override;

    // Deletes the messages.
    int Clear() override;

    // Appends a message whose third ID is the day's peer. The day's first message also names the
    // day: name 1 becomes the owner's name and name 2 the peer's, as the record gives them.
    CLegacyMessage* AddMessage(const CUserID& sender, const CStringW& strSenderName,
                               const CUserID& receiver, const CStringW& strRecvName,
                               const CStringW& strTextA, const CStringW& strTextB, WORD wType,
                               const CHistoryDate& date);
    // Name 1, name 2, offset 1, offset 2 from the index. Answers 0.
    int SerializeHeader(bool bLoad, CFileArchive& ar);

    int GetCount() const { return m_arrMessages.GetSize(); }
    // Null outside 0 .. count - 1.
    CLegacyMessage* GetAt(int i) const;
    CHistoryDate GetDate() const { return m_date; }

    // Read the day's block with 2.1.0 (ReadMessages) or 2.2.0 records (ReadMessagesEx). False
    // when the day has no block in this file; a short or damaged block throws.
    bool ReadMessages(CFileByteStream& ar) { return ReadBlock(ar, false); }
    bool ReadMessagesEx(CFileByteStream& ar) { return ReadBlock(ar, true); }

    CStringW m_strName1;
    CStringW m_strName2;
    CHistoryDate m_date;
    CUserID m_idPeer;
    DWORD m_dwOffset1;
    DWORD m_dwOffset2;  // kept; nothing uses it
    BX_Array<CLegacyMessage*> m_arrMessages;

private:
    bool ReadBlock(CFileByteStream& ar, bool bTyped);
};

// One peer of the index: its name and its days in date order.
class CLegacyP2PHistory : public CHistorySerializable {
public:
    CLegacyP2PHistory() : m_dwValue(0), m_bModified(0), m_bMessagesLoaded(0) {}
    ~CLegacyP2PHistory() override;

    // Deletes every day; marks the history modified.
    int Clear() override;

    // Reads the rest of the peer's index entry (name, value, days). A day already known (equal
    // date) takes the header read last; new days are placed in date order. Answers 0.
    int LoadHeaders(bool bLoad, CFileArchive& ar);

    // The index name; an empty one is first filled with the peer's ID text.
    const CStringW& GetPeerName();
    // A new day with that date and the peer's ID, placed before the first later day.
    CLegacyP2PDay* InsertDay(const CHistoryDate& date);
    // The first day with an equal date, or null.
    CLegacyP2PDay* FindDay(const CHistoryDate& date) const;

    int GetDayCount() const { return m_arrDays.GetSize(); }
    CLegacyP2PDay* GetDay(int i) const;

    CStringW m_strPeerName;
    CUserID m_idPeer;
    DWORD m_dwValue;  // held for the index; nothing uses it
    BYTE m_bModified;
    BYTE m_bMessagesLoaded;
    BX_Array<CLegacyP2PDay*> m_arrDays;  // in date order, owned

private:
    // Index of the first day whose date is not earlier than the key (binary search).
    int LowerBound(long long llKey) const;
};

// One meeting of the index.
class CLegacyMeeting : public CHistorySerializable {
public:
    CLegacyMeeting() : m_dwOffset(0), m_dwValueA(0), m_dwValueB(0) {}
    ~CLegacyMeeting() override;

    // Deletes the messages.
    int Clear() override;

    // Appends a message whose third ID is its sender.
    CLegacyMessage* AddMessage(const CUserID& sender, const CStringW& strSenderName,
                               const CUserID& receiver, const CStringW& strRecvName,
                               const CStringW& strTextA, const CStringW& strTextB,
                               const CHistoryDate& date);
    // Offset, date, value A, value B from the index. Answers 0.
    int SerializeHeader(bool bLoad, CFileArchive& ar);

    void SetName(const CStringW& strName) { m_strName = strName; }
    int GetCount() const { return m_arrMessages.GetSize(); }
    CLegacyMessage* GetAt(int i) const;
    // Reads the meeting's block (2.1.0 records); false when it has none in this file.
    bool ReadMessages(CFileByteStream& ar);

    CHistoryDate m_date;
    CStringW m_strName;
    DWORD m_dwOffset;
    DWORD m_dwValueA;  // held for the index; nothing uses them
    DWORD m_dwValueB;
    BX_Array<CLegacyMessage*> m_arrMessages;
};

// The meetings of one date of the index, in index order.
class CLegacyMeetList : public CHistorySerializable {
public:
    CLegacyMeetList() = default;
    ~CLegacyMeetList() override;

    // Deletes every meeting.
    int Clear() override;

    // Reads the meeting count and the meetings; a meeting whose name is already listed takes the
    // header read last. Answers 0.
    int LoadAll(bool bLoad, CFileArchive& ar);

    int GetCount() const { return m_arrMeetings.GetSize(); }
    CLegacyMeeting* GetAt(int i) const;
    CLegacyMeeting* AddMeeting(const CStringW& strName);
    // The first meeting with an equal name, or null.
    CLegacyMeeting* FindByName(const CStringW& strName) const;

    CHistoryDate m_date;
    BX_Array<CLegacyMeeting*> m_arrMeetings;  // owned

private:
    std::unordered_map<std::wstring, CLegacyMeeting*> m_mapByName;
};

// Reads a legacy ID: part 1, then part 2.
void ReadLegacyID(CFileArchive& ar, CUserID& id);
void ReadLegacyID(CFileByteStream& ar, CUserID& id);
// Reads a legacy date through the archive: word 1, then word 2.
void ReadLegacyDate(CFileArchive& ar, CHistoryDate& date);
