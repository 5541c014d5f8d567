// CHistoryMerge: merges another history database - a restored backup, or the rows salvaged from a
// damaged history file - into the live history of the data manager, keeping the manager's caches
// (peer map, group map, meeting array, department map, both day indexes) in step. The data
// manager runs it through CScrollkeepData::ImportDatabase; one object serves one merge.
//
// Rows of the other file that the live database lacks are added; a row both hold stays single;
// nothing of the live database is lost. The other file is untrusted input: opened read-only with
// SQLite's defensive settings, checked as a whole before anything is merged, its owner checked,
// and IDs of kind 0 in it skipped. Each rewrite of one table (a peer's, a group's, one meeting's
// messages, the SMS table) is one transaction, rolled back (live rows as they were) when a load,
// a write or a count fails. UI thread.
#pragma once

#include "BX_Plex.h"
#include "HistoryDB.h"
#include "HistoryRecords.h"
#include "UserID.h"

class CScrollkeepData;

class CHistoryMerge {
public:
    // bOwnFile: the other file is the owner's own history (the rows salvaged from it after
    // damage), not a backup: every alias row in it is the user's and is kept, also of IDs
    // without history.
    explicit CHistoryMerge(CScrollkeepData& data, bool bOwnFile = false)
        : m_data(data), m_bOwnFile(bOwnFile)
    {
    }
    CHistoryMerge(const CHistoryMerge&) = delete;
    CHistoryMerge& operator=(const CHistoryMerge&) = delete;

    // Merges the database file at pszPath: 0 after a merge; -1 when it cannot be opened, SQLite
    // finds it damaged, or its owner is not the live history's (nothing is merged then).
    int Run(const wchar_t* pszPath);

    // The steps. MergeP2PHistory answers 0 when the peer's table is merged or had nothing to
    // take, -1 when it was left as it was because a load, a count or a write failed.
    int MergeP2PHistory(CHistoryDB& backup, const CUserID& peer);
    // The items hold the live rows (origin 0) followed by the backup's (origin 1), texts loaded.
    // A backup item is dropped when a live item not yet matched has the same date, time, sender
    // and text; live items are never dropped. The rest is sorted by date and time, oldest first,
    // stably (live before backup at equal times). Answers the new count.
    static int SortUniqueMessages(BX_Array<CP2PMsgItem>& items);
    // In one transaction: members of the backup's groups are added to the groups the live file
    // shares with it; groups new to the live file are created with their members and copied into
    // mapLive. mapBackup keeps every group, so that the message merge covers them all. True when
    // a group was shared.
    bool MergeGroups(CHistoryDB& backup, CGroupMap& mapBackup, CGroupMap& mapLive);
    // Per group of mapBackup: its messages that the live table lacks are added and the table is
    // rewritten in send-time order (backup schema below 771: from the older single group table).
    void MergeGroupMessages(CGroupMap& mapBackup, CHistoryDB& backup, int nBackupVersion);
    // Adds the backup's meetings (rows the live array lacks by initiator, MeetID and start day)
    // and their messages (per initiator and MeetID, duplicates by sender, time and text left out).
    // Answers 1.
    int MergeMeetings(CHistoryDB& backup);
    // The SMS that the live table lacks are added (one written per SMS found in both); with live
    // rows present the table is rewritten in send-time order.
    void MergeSms(CHistoryDB& backup);
    // Every SMS of db with its text: 0, or -1 when db has none or they cannot all be read.
    static int LoadSmsWithContents(CHistoryDB& db, BX_List<CSmsRecord>& list);
    // New departments are added; known ones take the backup's name and parent and the union of
    // both lists. The department map is first filled from the live table when it is empty.
    void MergeDepartments(CHistoryDB& backup);

private:
    CScrollkeepData& m_data;
    const bool m_bOwnFile;
};
