// The value records that carry history rows between the database class, the data manager and the
// views, the paging records with which a view asks for one page of messages, the sort orders used
// on them, and the stored markup of pictures inside message texts.
//
// Every record is a plain value (no virtual functions) that lives in the base library's arrays and
// lists and may be moved bitwise. Whoever holds a record or a container of records owns it.
#pragma once

#include <windows.h>

#include "BX_DateTimeEx.h"
#include "BX_Plex.h"
#include "PackedDateTime.h"
#include "UserID.h"
#include "WinKit/Strings.h"

// One page of a message view holds at most this many rows.
const int kHistoryPageSize = 200;

// One person-to-person message (a row of a peer's message table).
class CP2PMsgRecord {
public:
    CP2PMsgRecord() : m_nIndexID(0), m_nMsgType(0) {}
    // The date and the time go through their range tests: a day outside the valid range leaves
    // the empty date, a time outside one day leaves 0.
    CP2PMsgRecord(const CP2PMsgRecord& src);
    CP2PMsgRecord& operator=(const CP2PMsgRecord& src);

    int m_nIndexID;            // IndexID
    CUserID m_idSender;        // SenderID: the owner or the peer
    BX_DateEx m_date;          // SendTime, day
    BX_TimeEx m_time;          // SendTime, time of day
    int m_nMsgType;            // MsgType: 0 chat, 1 or 16 typed, or a legacy type
    CStringW m_strMsgContent;  // MsgContent, in the stored form
};

// Origin of a merge item: the live database or the backup being merged.
enum : BYTE {
    ORIGIN_LIVE = 0,
    ORIGIN_BACKUP = 1,
};

class CP2PMsgItem : public CP2PMsgRecord {
public:
    CP2PMsgItem() : m_byOrigin(ORIGIN_LIVE) {}
    CP2PMsgItem(const CP2PMsgItem& src) = default;
    CP2PMsgItem& operator=(const CP2PMsgItem& src) = default;

    BYTE m_byOrigin;
};

// One group or meeting message.
class CConvMsgRecord {
public:
    CConvMsgRecord() : m_nIndexID(0) {}
    CConvMsgRecord(const CConvMsgRecord& src) = default;
    CConvMsgRecord& operator=(const CConvMsgRecord& src) = default;

    int m_nIndexID;
    CUserID m_idSender;
    CUserID m_idReceiver;  // empty when the message went to every member
    BX_DateTimeEx m_dtSend;
    CStringW m_strMsgContent;
};

class CConvMsgItem : public CConvMsgRecord {
public:
    CConvMsgItem() : m_byOrigin(ORIGIN_LIVE) {}
    CConvMsgItem(const CConvMsgItem& src) = default;
    CConvMsgItem& operator=(const CConvMsgItem& src) = default;

    BYTE m_byOrigin;
};

// One meeting (a row of tblMeets). A meeting is identified by its initiator and its MeetID; its
// messages live in the initiator's meeting-message table under that MeetID.
class CMeetRecord {
public:
    CMeetRecord() : m_nIndexID(0), m_nMeetID(0) {}
    CMeetRecord(const CMeetRecord& src) = default;
    CMeetRecord& operator=(const CMeetRecord& src) = default;

    int m_nIndexID;
    CUserID m_idInitiator;    // InitiatorID
    int m_nMeetID;            // MeetID
    BX_DateTimeEx m_dtStart;  // TimeStart
    BX_DateTimeEx m_dtEnd;
    CUserIDArray m_arrAttendees;  // Attendees
};

// The value of the peer map (key: the peer's ID).
class CAliasInfo {
public:
    CAliasInfo() : m_nReserved(-1), m_bHaveP2P(0) {}
    CAliasInfo(const CAliasInfo& src) = default;
    CAliasInfo& operator=(const CAliasInfo& src) = default;

    CStringW m_strAlias;         // UserAlias
    CPackedDateTime m_lastTime;  // time of the last message with the peer
    int m_nReserved;             // always -1
    BYTE m_bHaveP2P;             // HaveP2p: 1 when a message table with history exists
};

// The value of the group map (key: the group number), held by pointer.
class CGroupInfo {
public:
    CGroupInfo() : m_nGrpID(0), m_nReserved(-1) {}
    CGroupInfo(const CGroupInfo& src) = default;
    CGroupInfo& operator=(const CGroupInfo& src) = default;

    // Appends the ID unless an equal one is already a member; true when it appended.
    bool AddMember(const CUserID& id);

    int m_nGrpID;                // GrpID
    CStringW m_strName;          // GrpName
    CPackedDateTime m_lastTime;  // time of the last message in the group
    int m_nReserved;             // always -1
    CUserIDArray m_arrMembers;   // Memo
};

// The value of the department map (key: DepID), held by pointer.
class CDepInfo {
public:
    CDepInfo() : m_nDepID(0), m_nParentDepID(0) {}
    CDepInfo(const CDepInfo& src);
    CDepInfo& operator=(const CDepInfo& src);

    CStringW m_strName;            // DepName
    int m_nDepID;                  // DepID
    int m_nParentDepID;            // ParentDepID
    CStringW m_strExtra;           // nothing fills it
    BX_Array<int> m_arrChildDeps;  // the DepIDs whose ParentDepID is this department
    BX_Array<int> m_arrNodeIDs;    // DepNodeIDs: group numbers
    CUserIDArray m_arrUsers;       // DepUsers
};

// One SMS message (a row of tblSMSInfo).
class CSmsRecord {
public:
    CSmsRecord() : m_nIndexID(0), m_nSent(0) {}
    CSmsRecord(const CSmsRecord& src) = default;
    CSmsRecord& operator=(const CSmsRecord& src) = default;

    int m_nIndexID;
    int m_nSent;  // MsgType, read as its low byte: 1 sent by the owner, 0 received
    BX_DateTimeEx m_dtSend;
    CStringW m_strSender;    // SendMobieID
    CStringW m_strReceiver;  // RecvMobieID
    CStringW m_strContent;   // MsgContent, empty until loaded separately
};

// Kinds of a search hit.
enum : int {
    SEARCH_HIT_PERSON = 0,
    SEARCH_HIT_GROUP = 1,
    SEARCH_HIT_MEETING = 2,
};

// One search hit.
class CSearchResult {
public:
    CSearchResult() : m_nIndexID(0), m_nKind(SEARCH_HIT_PERSON), m_nTarget1(0), m_nTarget2(0) {}
    CSearchResult(const CSearchResult& src) = default;
    CSearchResult& operator=(const CSearchResult& src) = default;

    int m_nIndexID;
    CUserID m_idSender;
    BX_DateTimeEx m_dtSend;
    CStringW m_strText;  // the whole message text
    int m_nKind;
    // Person: the peer's two ID parts; group: the group number and 0; meeting: the meeting's
    // index in the data manager's meeting array and 0.
    int m_nTarget1;
    int m_nTarget2;
};

// Paging state of one person's day, owned by the view that pages.
struct CP2PPageQuery {
    int m_nDay;  // day number; 0: every row of the peer, unpaged
    int m_nPeerID1;
    int m_nPeerID2;
    int m_nReserved1;
    int m_nReserved2;
    int m_nCurPage;     // 1 is the oldest page, 0 before the first call
    int m_nMaxIndexID;  // out, written by the first call
    int m_nRowCount;    // out, written by the first call (-1 when the count failed)
    int m_nPageCount;   // set by the view

    CP2PPageQuery()
        : m_nDay(0),
          m_nPeerID1(0),
          m_nPeerID2(0),
          m_nReserved1(0),
          m_nReserved2(0),
          m_nCurPage(0),
          m_nMaxIndexID(0),
          m_nRowCount(0),
          m_nPageCount(0)
    {
    }
    CUserID GetPeer() const
    {
        return CUserID(static_cast<DWORD>(m_nPeerID1), static_cast<DWORD>(m_nPeerID2));
    }
};

// Paging state of one meeting.
struct CMeetPageQuery {
    int m_nMeetID;
    int m_nDay;  // kept for the view; no load uses it
    int m_nInitiatorID1;
    int m_nInitiatorID2;
    int m_nReserved1;
    int m_nReserved2;
    int m_nCurPage;
    int m_nMaxIndexID;  // out
    int m_nRowCount;    // out
    int m_nPageCount;

    CMeetPageQuery()
        : m_nMeetID(0),
          m_nDay(0),
          m_nInitiatorID1(0),
          m_nInitiatorID2(0),
          m_nReserved1(0),
          m_nReserved2(0),
          m_nCurPage(0),
          m_nMaxIndexID(0),
          m_nRowCount(0),
          m_nPageCount(0)
    {
    }
    CUserID GetInitiator() const
    {
        return CUserID(static_cast<DWORD>(m_nInitiatorID1), static_cast<DWORD>(m_nInitiatorID2));
    }
};

// Paging state of one group's day.
struct CGroupPageQuery {
    int m_nGrpID;
    int m_nDay;          // 0 selects the IndexID range mode
    int m_nLowIndexID;   // range mode
    int m_nHighIndexID;  // range mode
    int m_nCurPage;
    int m_nMaxIndexID;  // out
    int m_nRowCount;    // out
    int m_nPageCount;

    CGroupPageQuery()
        : m_nGrpID(0),
          m_nDay(0),
          m_nLowIndexID(0),
          m_nHighIndexID(0),
          m_nCurPage(0),
          m_nMaxIndexID(0),
          m_nRowCount(0),
          m_nPageCount(0)
    {
    }
};

// The paging contract shared by the page loads and the views.
namespace HistoryPaging {

// A load treats a query as new when both its row count and its current page are 0.
inline bool IsFirstCall(int nRowCount, int nCurPage)
{
    return nRowCount == 0 && nCurPage == 0;
}
// The pages of nRowCount rows (a failed count, -1, has none).
inline int PageCount(int nRowCount)
{
    return nRowCount > 0 ? (nRowCount + kHistoryPageSize - 1) / kHistoryPageSize : 0;
}
// Rows skipped, counted from the newest, to reach nCurPage of nPageCount (page 1 is the oldest).
inline int OffsetRows(int nPageCount, int nCurPage)
{
    return nCurPage != 0 ? (nPageCount - nCurPage) * kHistoryPageSize : 0;
}

}  // namespace HistoryPaging

// Sort orders for the platform's quicksort (-1, 0, 1; 0 only when both keys are equal).
int __cdecl CompareMeetByStart(const void* a, const void* b);     // CMeetRecord, oldest first
int __cdecl CompareByDateTimeDesc(const void* a, const void* b);  // CSearchResult, newest first
int __cdecl CompareByDateTimeAsc(const void* a, const void* b);   // CP2PMsgItem, oldest first
int __cdecl CompareMsgBySendTime(const void* a, const void* b);   // CConvMsgItem, oldest first

// Stored picture markup inside a message text: the token "/-ur" immediately followed by "-/[",
// the picture's index in decimal digits and "-/]". The index is the IndexID of a tblstrPahtForBmp
// row naming the picture's file in the owner's picture folder.
namespace HistoryMarkup {

extern const wchar_t kPictureToken[];  // "/-ur"
extern const wchar_t kPictureOpen[];   // "-/["
extern const wchar_t kPictureClose[];  // "-/]"

// "/-ur-/[<index>-/]".
CStringW FormatPicture(int nIndex);
// "-/[<index>-/]", the reference that follows a token already in the text.
CStringW FormatPictureRef(int nIndex);

// Reads the picture reference that may follow a token; pszAfterToken points just behind "/-ur".
// With "-/[" and a later "-/]" present: llIndex is the number between them (read as the runtime's
// 64-bit conversion reads it), nConsumed the length of the whole reference, and the answer true.
// Otherwise llIndex and nConsumed are 0 and the answer false.
bool ParsePictureRef(const wchar_t* pszAfterToken, long long& llIndex, int& nConsumed);

}  // namespace HistoryMarkup
