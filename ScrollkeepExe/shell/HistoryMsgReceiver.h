// CHistoryMsgReceiver: the main window's handler of the client's message records. It reads one
// record (ClientLink.h), hands it to the data manager and tells the main window what changed.
//
// A record the store refuses (a peer or initiator that is not a valid ID) or a group message of
// group 0 or below changes nothing and sends no notice; a malformed record is dropped before the
// store. Notices go to g_hMainWnd by SendMessage, only while it is a window: 4033 (a new peer) or
// 5032 (a known peer), each with the peer's ID, then 5050 on a new day of the person-day index;
// 5029 (a new group) or 5030 (a known group), then 5051 on a new day, each with the group number;
// 4034 or 5033 with the initiator and the meeting number, then 5054 with the day the store filed
// the message under.
//
// UI thread only (the client's WM_COPYDATA). Holds no data.
#pragma once

#include <windows.h>

#include "ClientLink.h"
#include "WinKit/Strings.h"

class CScrollkeepData;

class CHistoryMsgReceiver {
public:
    CHistoryMsgReceiver() = default;
    virtual ~CHistoryMsgReceiver() = default;

    // Each parses one record of its kind and stores it; false when the record was dropped or
    // refused.
    bool OnP2PRecord(const void* pData, DWORD cbData);
    bool OnGroupRecord(const void* pData, DWORD cbData);
    bool OnMeetingRecord(const void* pData, DWORD cbData);
    bool OnTypedP2PRecord(const void* pData, DWORD cbData);
    bool OnTypedGroupRecord(const void* pData, DWORD cbData);
    bool OnTypedMeetingRecord(const void* pData, DWORD cbData);
    // Any of the six kinds by its dwData.
    bool OnRecord(ULONG_PTR dwKind, const void* pData, DWORD cbData);

    bool StoreP2PMessage(const ClientRecord& msg);
    bool StoreGroupMessage(const ClientRecord& msg);
    bool StoreMeetingMessage(const ClientRecord& msg);

    // The file path of a picture object shown in the message views; empty when unknown. 0.
    int GetBmpPathByIndex(int nNumber, CStringW& strPath);

private:
    // The data manager; null when none exists.
    static CScrollkeepData* Data();
};
