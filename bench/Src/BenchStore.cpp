// The store's side: every operation goes through the data manager (CScrollkeepData) as the viewer
// calls it. Every operation is called by its name: a rename in the store fails this build.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <zlib.h>

#include "BenchOps.h"
#include "BenchUtil.h"
#include "LegacyImport.h"
#include "ScrollkeepData.h"
#include "StoreHost.h"

namespace Bench {

namespace {

// ---- Common set-up -----------------------------------------------------------------------------

// The damaged-history notice must never come during a benchmark; it is counted and reported.
class CNoticeCounter : public IStoreNotice {
public:
    // Every call adds one to a count that is shared by the whole program and never reset, so
    // notices add up across operations and runs; MakeRecover takes a snapshot before each run so
    // that it reports only the notices of that run.
    void OnHistoryDamaged() override { ++m_nCount; }
    int m_nCount = 0;
};
// The single counter that UseWorkFolder registers for every operation; NoticeNote and MakeRecover
// read its count.
CNoticeCounter g_notices;

// Each operation's prepareOnce calls this first, so the store's program folder, the notice sink
// and the current folder are all set before any data manager is created or opened.
void UseWorkFolder(const Config& cfg)
{
    StoreHost::SetProgramFolder(CStringW(cfg.work.c_str()));
    StoreHost::SetNotice(&g_notices);
    // Files that a store operation names relative to the current folder stay in the work folder.
    ::SetCurrentDirectoryW(cfg.work.c_str());
}

// The owner named on the command line.
CUserID OwnerOf(const Config& cfg)
{
    CUserID owner;
    owner.ParseW(cfg.ownerText.c_str());
    return owner;
}

// A data manager opened as the login opens it (caches and day indexes loaded).
bool OpenStore(const Config& cfg, std::unique_ptr<CScrollkeepData>& data, std::string& error)
{
    // Any manager already held in data is destroyed first, so a second call replaces the first.
    // m_bNoDbWrite is set to 1 before Open, as in the timed open of MakeOpen, so both kinds of
    // open run with the same flag.
    data.reset(new CScrollkeepData);
    data->m_bNoDbWrite = 1;
    const int rc = data->Open(OwnerOf(cfg), true, cfg.password.c_str());
    // On failure the manager is dropped, so a caller never keeps a manager whose open failed; the
    // error carries the numeric code that Open returned.
    if (rc != CScrollkeepData::OPEN_OK) {
        error = "the store's open answered " + std::to_string(rc);
        data.reset();
        return false;
    }
    return true;
}

// Gives empty text when no notice has come, so notes stay unchanged in the usual case. Otherwise
// it gives a prefix ending in "; " that callers put in front of their own note. The count covers
// every notice since the program started.
std::string NoticeNote()
{
    return g_notices.m_nCount != 0
               ? "damaged-history notices: " + std::to_string(g_notices.m_nCount) + "; "
               : std::string();
}

// Reads the "peer" parameter and refuses text that does not give a valid ID. Callers chain this
// with &&, so a failure here stops the preparation with this error before the store is opened.
bool PeerFromParams(const Config& cfg, CUserID& peer, std::string& error)
{
    peer.Parse(cfg.Param("peer").c_str());
    if (!peer.IsValid()) {
        error = "the probe's peer does not read as an ID";
        return false;
    }
    return true;
}

// The "day" parameter must both parse into year, month and day and be accepted by SetDate. The day
// number from GetDays is the form that LoadP2PDay and the page query take.
bool DayFromParams(const Config& cfg, int& nDay, std::string& error)
{
    int y = 0, m = 0, d = 0;
    BX_DateEx day;
    if (!ParseDayText(cfg.Param("day"), y, m, d) || !day.SetDate(y, m, d)) {
        error = "the probe's day does not read";
        return false;
    }
    nDay = day.GetDays();
    return true;
}

// The ID's narrow text form; every hash of an ID in this file goes through it, so both sides hash
// IDs as the same text.
std::string IdText(const CUserID& id)
{
    return static_cast<const char*>(id.FormatA());
}

// ---- Open --------------------------------------------------------------------------------------

Answer OpenAnswer(CScrollkeepData& d)
{
    // Builds the digest as a sum of separate hashes, one per item. Addition does not depend on
    // order, so the order in which the maps are walked cannot change the digest. a.count counts
    // every peer, but only peers with history add to the digest.
    Answer a;
    a.count = d.m_mapPeers.GetCount();
    uint64_t sum = 0;
    long long nHistory = 0, nDayIds = 0, nGroupDayIds = 0;
    POSITION pos = d.m_mapPeers.GetStartPosition();
    while (pos != nullptr) {
        CUserID id;
        CAliasInfo info;
        d.m_mapPeers.GetNextAssoc(pos, id, info);
        // A peer whose flag is anything other than exactly 1 is counted in a.count but adds
        // nothing to the digest or to nHistory.
        if (info.m_bHaveP2P != 1)
            continue;
        ++nHistory;
        int y = 0, m = 0, dd = 0;
        info.m_lastTime.GetDate(y, m, dd);
        const std::string text = IdText(id);
        uint64_t h = Fnv(text.data(), text.size());
        // The date is packed into decimal digits, so month 3 and day 7 give a number ending in
        // 0307. The time is packed the same way, so hour 14, minute 5 and second 9 give 140509.
        h = FnvInt(y * 10000 + m * 100 + dd, h);
        h = FnvInt(info.m_lastTime.GetHour() * 10000 + info.m_lastTime.GetMinute() * 100 +
                       info.m_lastTime.GetSecond(),
                   h);
        sum += h;
    }
    // Meetings sit in an array, so the position i is mixed into each hash. A meeting's hash covers
    // its position, its index ID and its number of attendees, but not who the attendees are.
    for (int i = 0; i < d.m_arrMeetings.GetSize(); ++i) {
        const CMeetRecord& mr = d.m_arrMeetings[i];
        sum += FnvInt(mr.m_arrAttendees.GetSize(), FnvInt(mr.m_nIndexID, FnvInt(i)));
    }
    pos = d.m_mapGroups.GetStartPosition();
    while (pos != nullptr) {
        UINT nGroup = 0;
        CGroupInfo* pGroup = nullptr;
        d.m_mapGroups.GetNextAssoc(pos, nGroup, pGroup);
        // A group adds only its number and its member count. The different seeds 7, 11 and 13 keep
        // group, person-day and group-day entries from hashing the same when their numbers happen
        // to match.
        sum += FnvInt(pGroup->m_arrMembers.GetSize(), FnvInt(static_cast<int>(nGroup), 7));
    }
    pos = d.m_mapP2PDays.GetStartPosition();
    while (pos != nullptr) {
        UINT nDay = 0;
        CUserIDArray* pIds = nullptr;
        d.m_mapP2PDays.GetNextAssoc(pos, nDay, pIds);
        for (int i = 0; i < pIds->GetSize(); ++i) {
            const std::string text = IdText((*pIds)[i]);
            // Each ID in a person day is hashed with the day number as its seed. nDayIds counts
            // these entries across all days, for the note.
            sum += Fnv(text.data(), text.size(), FnvInt(static_cast<int>(nDay), 11));
            ++nDayIds;
        }
    }
    pos = d.m_mapGroupDays.GetStartPosition();
    while (pos != nullptr) {
        BX_DateEx day;
        BX_Array<int>* pGroups = nullptr;
        d.m_mapGroupDays.GetNextAssoc(pos, day, pGroups);
        for (int i = 0; i < pGroups->GetSize(); ++i) {
            sum += FnvInt((*pGroups)[i], FnvInt(day.GetDays(), 13));
            ++nGroupDayIds;
        }
    }
    a.digest = sum;
    a.note = std::to_string(a.count) + " peers (" + std::to_string(nHistory) + " with history) " +
             std::to_string(d.m_arrMeetings.GetSize()) + " meetings " +
             std::to_string(d.m_mapGroups.GetCount()) + " groups " +
             std::to_string(d.m_mapP2PDays.GetCount()) + " person days (" +
             std::to_string(nDayIds) + " entries) " + std::to_string(d.m_mapGroupDays.GetCount()) +
             " group days (" + std::to_string(nGroupDayIds) + " entries)";
    return a;
}

// data is a shared pointer to a unique_ptr, so all the lambdas share one slot. prepareRun builds a
// new manager for each run, so the timed part is only Open and not construction; afterRun destroys
// it, so every run opens from scratch.
void MakeOpen(Config& cfg, Operation& o, bool bDailyCopy)
{
    auto data = std::make_shared<std::unique_ptr<CScrollkeepData>>();
    // cfg is captured by reference here and in every other builder, so the Config must outlive the
    // Operation.
    o.prepareOnce = [&cfg](std::string& error) {
        UseWorkFolder(cfg);
        return PrepareWorkFolder(cfg, true, false, error);
    };
    o.prepareRun = [&cfg, data, bDailyCopy](std::string&) {
        data->reset(new CScrollkeepData);
        (*data)->m_bNoDbWrite = 1;
        // For open-daily the ".1" copy is deleted before every run, so each timed open takes the
        // path that writes it. Plain open leaves any existing copy in place.
        if (bDailyCopy) {
            // Without today's copy the open writes one (the newest of the daily backup copies).
            RemoveFile(cfg.work + L"vantordesk\\" + cfg.ownerText + L".1");
        }
        return true;
    };
    o.measured = [&cfg, data](std::string& error) {
        const int rc = (*data)->Open(OwnerOf(cfg), true, cfg.password.c_str());
        if (rc != CScrollkeepData::OPEN_OK) {
            error = "the store's open answered " + std::to_string(rc);
            return false;
        }
        return true;
    };
    o.answer = [data](Answer& a, std::string&) {
        a = OpenAnswer(**data);
        // The notice prefix goes in front of the counts, so a notice during a benchmark shows at
        // the start of the note.
        a.note = NoticeNote() + a.note;
        return true;
    };
    o.afterRun = [data] { data->reset(); };
}

// ---- Day and page ------------------------------------------------------------------------------

Answer ListAnswer(const BX_List<CP2PMsgRecord>& list)
{
    // The hash is chained: each record's hash seeds the next, so unlike OpenAnswer the order
    // matters and the same records in another order give another digest. An empty list gives count
    // 0 and digest kFnvSeed.
    Answer a;
    a.count = list.GetCount();
    uint64_t h = kFnvSeed;
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        const CP2PMsgRecord& rec = list.GetNext(pos);
        h = MessageHash(rec.m_nIndexID, rec.m_strMsgContent.GetString(),
                        static_cast<size_t>(rec.m_strMsgContent.GetLength()), h);
    }
    a.digest = h;
    return a;
}

// data is opened once in prepareOnce and kept for every run; list and query are rebuilt in each
// prepareRun; peer and nDay come from the parameters.
struct LoadState {
    std::unique_ptr<CScrollkeepData> data;
    std::unique_ptr<BX_List<CP2PMsgRecord>> list;
    CP2PPageQuery query;
    CUserID peer;
    int nDay = 0;
};

void MakeLoad(Config& cfg, Operation& o, bool bPage)
{
    auto st = std::make_shared<LoadState>();
    o.prepareOnce = [&cfg, st](std::string& error) {
        UseWorkFolder(cfg);
        // && stops at the first failure, and the peer and day are parsed before the store is
        // opened. A bad parameter therefore fails before the cost of an open.
        return PrepareWorkFolder(cfg, true, false, error) && PeerFromParams(cfg, st->peer, error) &&
               DayFromParams(cfg, st->nDay, error) && OpenStore(cfg, st->data, error);
    };
    o.prepareRun = [st](std::string&) {
        // Each run gets a new, empty list, so records from the last run never add to this run's
        // answer.
        st->list.reset(new BX_List<CP2PMsgRecord>(10));
        // A page query as the view starts it: nothing counted yet, no page chosen.
        st->query = CP2PPageQuery();
        st->query.m_nDay = st->nDay;
        st->query.m_nPeerID1 = static_cast<int>(st->peer.GetPart1());
        st->query.m_nPeerID2 = static_cast<int>(st->peer.GetPart2());
        return true;
    };
    // bPage chooses between two loads. LoadP2PPage fails on a negative result. LoadP2PDay fails on
    // false, which includes a day that has no rows.
    if (bPage) {
        o.measured = [st](std::string& error) {
            if (st->data->LoadP2PPage(*st->list, st->query) < 0) {
                error = "the page load failed";
                return false;
            }
            return true;
        };
        o.answer = [st](Answer& a, std::string&) {
            a = ListAnswer(*st->list);
            // The page digest also covers the row count and the largest IndexID that the load
            // writes back into the query, so both sides must agree on these as well as on the
            // records.
            a.digest = FnvInt(st->query.m_nMaxIndexID, FnvInt(st->query.m_nRowCount, a.digest));
            a.note = "day count " + std::to_string(st->query.m_nRowCount) + "; max IndexID " +
                     std::to_string(st->query.m_nMaxIndexID);
            return true;
        };
    } else {
        o.measured = [st](std::string& error) {
            if (!st->data->LoadP2PDay(*st->list, st->peer, st->nDay)) {
                error = "the day load found no rows";
                return false;
            }
            return true;
        };
        o.answer = [st](Answer& a, std::string&) {
            a = ListAnswer(*st->list);
            return true;
        };
    }
    // Only the list is freed; the store stays open for the next run.
    o.afterRun = [st] { st->list.reset(); };
}

// ---- Search ------------------------------------------------------------------------------------

struct SearchState {
    std::unique_ptr<CScrollkeepData> data;
    std::wstring text;
};

void MakeSearch(Config& cfg, Operation& o, const char* pszWhich)
{
    auto st = std::make_shared<SearchState>();
    // The parameter name is copied into a std::string that the lambda captures, because the
    // lambdas are called long after pszWhich's caller has returned.
    const std::string which = pszWhich;
    o.prepareOnce = [&cfg, st, which](std::string& error) {
        UseWorkFolder(cfg);
        st->text = Wide(cfg.Param(which.c_str()));
        // Empty search text fails the preparation before the work folder is prepared or the store
        // is opened.
        if (st->text.empty()) {
            error = "no " + which + " search text";
            return false;
        }
        return PrepareWorkFolder(cfg, true, false, error) && OpenStore(cfg, st->data, error);
    };
    o.measured = [st](std::string&) {
        // The result of Search is not used; the answer reads the hits from m_arrSearchResults.
        st->data->Search(st->text.c_str(), 0, CScrollkeepData::CSearchItem(), 0, nullptr);
        return true;
    };
    o.answer = [st](Answer& a, std::string&) {
        // Each hit's hash is added to a sum, so the digest does not depend on the order of the
        // hits. a.count counts every hit.
        const BX_Array<CSearchResult>& hits = st->data->m_arrSearchResults;
        a.count = hits.GetSize();
        uint64_t sum = 0;
        int counts[3] = {0, 0, 0};
        for (int i = 0; i < hits.GetSize(); ++i) {
            const CSearchResult& hit = hits[i];
            std::string target;
            // For a person hit, both target parts become the ID text and 0 is passed in place of
            // the second part. For other kinds, the first part is hashed as a decimal number and
            // the second part as it is.
            if (hit.m_nKind == SEARCH_HIT_PERSON)
                target = IdText(CUserID(static_cast<DWORD>(hit.m_nTarget1),
                                        static_cast<DWORD>(hit.m_nTarget2)));
            else
                target = std::to_string(hit.m_nTarget1);
            sum += SearchHitHash(hit.m_nIndexID, hit.m_nKind, target,
                                 hit.m_nKind == SEARCH_HIT_PERSON ? 0 : hit.m_nTarget2,
                                 hit.m_strText.GetString(),
                                 static_cast<size_t>(hit.m_strText.GetLength()));
            // Hit kinds outside 0..2 still count in a.count and the digest but in none of the
            // per-kind counts. The note reads kind 0 as person, 2 as meeting and 1 as group.
            if (hit.m_nKind >= 0 && hit.m_nKind < 3)
                ++counts[hit.m_nKind];
        }
        a.digest = sum;
        a.note = std::to_string(counts[0]) + " person " + std::to_string(counts[2]) + " meeting " +
                 std::to_string(counts[1]) + " group hits";
        return true;
    };
    // The results are emptied after each run, so the next answer sees only the hits of its own
    // search.
    o.afterRun = [st] { st->data->m_arrSearchResults.SetSize(0); };
}

// ---- Export ------------------------------------------------------------------------------------

struct ExportState {
    std::unique_ptr<CScrollkeepData> data;
    CUserID peer;
    std::wstring path;
};

void MakeExport(Config& cfg, Operation& o)
{
    auto st = std::make_shared<ExportState>();
    o.prepareOnce = [&cfg, st](std::string& error) {
        UseWorkFolder(cfg);
        st->path = cfg.work + L"export-store.txt";
        return PrepareWorkFolder(cfg, true, false, error) && PeerFromParams(cfg, st->peer, error) &&
               OpenStore(cfg, st->data, error);
    };
    // The earlier export is deleted before each run, and RemoveFile's result decides whether the
    // run goes ahead.
    o.prepareRun = [st](std::string&) { return RemoveFile(st->path); };
    o.measured = [st](std::string& error) {
        // As the views do it: a text-mode stream opened, written by the store, closed.
        FILE* pFile = _wfopen(st->path.c_str(), L"wt");
        if (pFile == nullptr) {
            error = "cannot open " + Utf8(st->path);
            return false;
        }
        const bool bOk = st->data->ExportP2PDayText(st->peer, pFile, 0);
        // The stream is closed even when the export fails, so it is never left open; a failure of
        // either step gives the same error.
        const bool bClosed = std::fclose(pFile) == 0;
        if (!bOk || !bClosed) {
            error = "the export answered false";
            return false;
        }
        return true;
    };
    o.answer = [st](Answer& a, std::string& error) {
        // HashFile fills both the digest and the count from the written file; the note labels the
        // count as bytes.
        if (!HashFile(st->path, a.digest, a.count)) {
            error = "cannot read the exported file";
            return false;
        }
        a.note = "bytes written";
        return true;
    };
}

// ---- Backup and restore ------------------------------------------------------------------------

// The unpacked size of a gzip file: the size of the database it holds.
bool GunzipSize(const std::wstring& path, long long& cb, std::string& error)
{
    // Reads in chunks of 1 << 20 = 1048576 bytes and adds up what gzread returns. A database of
    // 3.5 MiB gives three full chunks, then half a chunk, then 0.
    gzFile gz = gzopen_w(path.c_str(), "rb");
    if (gz == nullptr) {
        error = "cannot open " + Utf8(path);
        return false;
    }
    std::string buf(1 << 20, '\0');
    cb = 0;
    int n;
    while ((n = gzread(gz, &buf[0], static_cast<unsigned>(buf.size()))) > 0) cb += n;
    // gzread returns 0 at the end and a negative value on error; the loop stops on either. The
    // stream is closed before n is checked, so it is closed on both paths.
    gzclose(gz);
    if (n < 0) {
        error = "damaged gzip stream in " + Utf8(path);
        return false;
    }
    return true;
}

struct BackupState {
    std::unique_ptr<CScrollkeepData> data;
    std::wstring target;
};

void MakeBackup(Config& cfg, Operation& o)
{
    auto st = std::make_shared<BackupState>();
    o.prepareOnce = [&cfg, st](std::string& error) {
        UseWorkFolder(cfg);
        st->target = cfg.work + L"store.dbk";
        return PrepareWorkFolder(cfg, true, false, error) && OpenStore(cfg, st->data, error);
    };
    o.prepareRun = [st](std::string&) { return RemoveFile(st->target); };
    o.measured = [st](std::string& error) {
        if (!st->data->WriteBackup(st->target.c_str())) {
            error = "the backup answered false";
            return false;
        }
        return true;
    };
    o.answer = [st](Answer& a, std::string& error) {
        if (!GunzipSize(st->target, a.count, error))
            return false;
        // The digest is simply the unpacked size, so two answers agree exactly when the databases
        // they hold have the same size.
        a.digest = static_cast<uint64_t>(a.count);
        // Integer division rounds the compressed size down to whole KB.
        a.note = "database bytes in the backup; " + std::to_string(FileSize(st->target) / 1024) +
                 " KB compressed";
        return true;
    };
}

struct RestoreState {
    std::unique_ptr<CScrollkeepData> data;
    std::wstring backup;
    int nResult = 0;
};

void MakeRestore(Config& cfg, Operation& o)
{
    auto st = std::make_shared<RestoreState>();
    o.prepareOnce = [&cfg, st](std::string& error) {
        UseWorkFolder(cfg);
        // The store's own backup of the generated history, made once and kept for every run.
        st->backup = cfg.work + L"own.dbk";
        // The store is opened here only to make the backup, then dropped at the end of this step,
        // because every run reopens it on a new copy.
        if (!PrepareWorkFolder(cfg, true, false, error) || !OpenStore(cfg, st->data, error))
            return false;
        // When own.dbk already exists it is used as it is and not written again.
        if (!FileExists(st->backup) && !st->data->WriteBackup(st->backup.c_str())) {
            error = "the store's backup answered false";
            return false;
        }
        st->data.reset();
        return true;
    };
    o.prepareRun = [&cfg, st](std::string& error) {
        // Every run merges into the history as it was generated.
        st->data.reset();
        return CopyFileReplacing(cfg.SourceDb(), cfg.LiveDb(), error) &&
               OpenStore(cfg, st->data, error);
    };
    o.measured = [st](std::string& error) {
        // A negative result fails the run; any other value is reported in the note.
        st->nResult = st->data->RestoreBackup(st->backup.c_str());
        if (st->nResult < 0) {
            error = "the restore answered " + std::to_string(st->nResult);
            return false;
        }
        return true;
    };
    o.answer = [&cfg, st](Answer& a, std::string&) {
        // A history merged with its own backup must come out with the messages it had.
        const long long llBefore = CountMessages(cfg.SourceDb());
        const long long llAfter = CountMessages(cfg.LiveDb());
        a.count = llAfter;
        a.digest = 0;
        a.note = NoticeNote() + "restore answered " + std::to_string(st->nResult) + "; " +
                 std::to_string(llBefore) + " messages before and " + std::to_string(llAfter) +
                 " after" + (llBefore == llAfter ? "" : " (DIFFERENT)") + "; " +
                 std::to_string(st->data->m_mapP2PDays.GetCount()) + " person days";
        return true;
    };
    o.afterRun = [st] { st->data.reset(); };
}

// ---- Recovery of a damaged history -------------------------------------------------------------

struct RecoverState {
    std::unique_ptr<CScrollkeepData> data;
    int nNoticesBefore = 0;
};

// The login's open of a history marked damaged: the check of the whole file, the set-aside, the
// good copy in place, the salvage of the set-aside file and its merge.
void MakeRecover(Config& cfg, Operation& o)
{
    auto st = std::make_shared<RecoverState>();
    o.prepareOnce = [&cfg](std::string&) {
        UseWorkFolder(cfg);
        return true;
    };
    o.prepareRun = [&cfg, st](std::string& error) {
        st->data.reset();
        // A snapshot of the global count, so the note shows only the notices raised by this run's
        // open.
        st->nNoticesBefore = g_notices.m_nCount;
        return PrepareDamagedHistory(cfg, error);
    };
    // The whole timed part is the open, including the check, the set-aside, the good copy and the
    // merge that the store does when it finds the damage.
    o.measured = [&cfg, st](std::string& error) { return OpenStore(cfg, st->data, error); };
    o.answer = [&cfg, st](Answer& a, std::string&) {
        const long long llSource = CountMessages(cfg.SourceDb());
        // Messages are counted in three places: the generated source, the daily copy under the
        // work folder, and the live database after the recovery.
        const long long llCopy = CountMessages(cfg.work + L"vantordesk\\" + cfg.ownerText + L".1");
        const long long llAfter = CountMessages(cfg.LiveDb());
        a.count = llAfter;
        a.digest = 0;
        a.note = "notices " + std::to_string(g_notices.m_nCount - st->nNoticesBefore) + "; " +
                 std::to_string(llSource) + " messages before the damage, " +
                 std::to_string(llCopy) + " in the good copy, " + std::to_string(llAfter) +
                 " after the recovery";
        return true;
    };
    o.afterRun = [st] { st->data.reset(); };
}

// ---- Legacy import -----------------------------------------------------------------------------

struct LegacyState {
    std::unique_ptr<CScrollkeepData> data;
    CLegacyImport::Stats stats;
    bool bTookIn = false;
    // Where an import's time goes, measured beside each run (untimed): the index alone, the
    // message files read and decoded alone, and the whole import; the rest is the rows.
    std::vector<double> indexMs, filesMs, wholeMs;
};

// Sorts a copy. An even count averages the two middle values: {4,1,3,2} sorts to 1,2,3,4 and gives
// (2+3)/2 = 2.5. An empty list gives 0.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Reads one legacy message file's header; false when it is not one the import reads.
bool OpenLegacyFile(CFileByteStream& file, const CStringW& strPath, bool& bTyped)
{
    // bTyped is cleared first, so it is false on every failure. The magic is read but not
    // compared; the owner ID is read only to get past it. bTyped is true only when the version
    // text is exactly "2.2.0".
    bTyped = false;
    if (!file.Open(strPath, true) || file.GetLength() == 0)
        return false;
    CStringW strMagic, strVersion;
    CUserID owner;
    file.ReadString(strMagic);
    file.ReadString(strVersion);
    ReadLegacyID(file, owner);
    bTyped = strVersion == L"2.2.0";
    return true;
}

// The import's reading alone: the index, then every block of every file read and decoded as the
// import reads them (a peer's records one by one into one record, the meetings into the legacy
// model); no row is written. Answers the time of
// the index and of the files.
bool MeasureLegacyReading(CScrollkeepData& data, double& indexMs, double& filesMs,
                          std::string& error)
{
    // Times two stretches: from t0 to t1 is the index load, from t1 to t2 is every file read.
    // Nothing is written to the database.
    CLegacyImport import(data);
    const double t0 = NowMs();
    if (!import.LoadLegacyIndex(true, data.m_szLegacyFolder)) {
        error = "the legacy index does not load";
        return false;
    }
    const double t1 = NowMs();
    CLegacyRecord record;
    try {
        for (int i = 0; i < import.m_arrLegacyPeers.GetSize(); ++i) {
            CLegacyP2PHistory* pPeer = import.m_arrLegacyPeers[i];
            CStringW strPath;
            strPath.Format(L"%s\\%s.msg", data.m_szLegacyFolder,
                           static_cast<const wchar_t*>(pPeer->m_idPeer.FormatW()));
            CFileByteStream file;
            bool bTyped = false;
            // A peer file that does not open or is empty is skipped without an error, so it only
            // shortens the files time.
            if (!OpenLegacyFile(file, strPath, bTyped))
                continue;
            CLegacyBlockReader reader;
            for (int d = 0; d < pPeer->GetDayCount(); ++d) {
                // A day block that does not open is skipped. Every record is read into the same
                // record object, which is overwritten each time.
                if (!reader.Open(file, pPeer->GetDay(d)->m_dwOffset1, bTyped))
                    continue;
                for (DWORD k = 0; k < reader.GetCount(); ++k) reader.Read(record);
            }
        }
        // The meetings are read from the owner's own message file, not from a peer's file.
        CStringW strPath;
        strPath.Format(L"%s\\%s.msg", data.m_szLegacyFolder,
                       static_cast<const wchar_t*>(data.m_ownerId.FormatW()));
        CFileByteStream file;
        bool bTyped = false;
        if (OpenLegacyFile(file, strPath, bTyped)) {
            for (int i = 0; i < import.m_arrLegacyMeetings.GetSize(); ++i) {
                CLegacyMeetList* pList = import.m_arrLegacyMeetings[i];
                for (int j = 0; j < pList->GetCount(); ++j) {
                    pList->GetAt(j)->ReadMessages(file);
                    // Each meeting's messages are cleared right after they are read, so decoded
                    // messages do not pile up across meetings.
                    pList->GetAt(j)->Clear();
                }
            }
        }
    } catch (long lCode) {
        error = "a legacy file does not read (" + std::to_string(lCode) + ")";
        return false;
    }
    const double t2 = NowMs();
    indexMs = t1 - t0;
    filesMs = t2 - t1;
    return true;
}

void MakeLegacyImport(Config& cfg, Operation& o)
{
    auto st = std::make_shared<LegacyState>();
    o.prepareOnce = [&cfg](std::string& error) {
        UseWorkFolder(cfg);
        if (!FolderExists(cfg.SourceLegacy())) {
            error = "no legacy files in " + Utf8(cfg.SourceLegacy());
            return false;
        }
        return PrepareWorkFolder(cfg, false, true, error);
    };
    o.prepareRun = [&cfg, st](std::string& error) {
        // A new database, made by the store's open while the legacy files are out of its sight
        // (the import then only marks it converted); the files come back for the timed import.
        st->data.reset();
        // Deletes the live database, renames the legacy folder to ".hidden", opens with false and
        // no password so the store makes a new database, then moves the folder back. Because &&
        // stops early, the folder is not renamed when the delete fails.
        const std::wstring legacy = cfg.History() + cfg.ownerText;
        const std::wstring hidden = legacy + L".hidden";
        if (!RemoveFile(cfg.LiveDb()) || !::MoveFileW(legacy.c_str(), hidden.c_str())) {
            error = "cannot set the legacy files aside";
            return false;
        }
        st->data.reset(new CScrollkeepData);
        const int rc = st->data->Open(OwnerOf(cfg), false, nullptr);
        // The folder is moved back before rc is checked, so the legacy files return even when the
        // open failed.
        const bool bBack = ::MoveFileW(hidden.c_str(), legacy.c_str()) != 0;
        if (rc != CScrollkeepData::OPEN_OK || !bBack) {
            error = "cannot make the new database (open answered " + std::to_string(rc) + ")";
            return false;
        }
        return true;
    };
    o.measured = [st](std::string& error) {
        // wholeMs includes the construction of the import object, not only Run.
        const double t0 = NowMs();
        CLegacyImport import(*st->data);
        st->bTookIn = import.Run();
        st->stats = import.GetStats();
        st->wholeMs.push_back(NowMs() - t0);
        // Only bCommitted decides whether the run succeeds.
        if (!st->stats.bCommitted) {
            error = "the import was not committed";
            return false;
        }
        return true;
    };
    o.answer = [st](Answer& a, std::string& error) {
        a.count = st->stats.nMessagesImported;
        a.digest = static_cast<uint64_t>(a.count);
        double indexMs = 0, filesMs = 0;
        // The reading alone is measured here, outside the timed part and after each import, adding
        // one sample per run.
        if (!MeasureLegacyReading(*st->data, indexMs, filesMs, error))
            return false;
        st->indexMs.push_back(indexMs);
        st->filesMs.push_back(filesMs);
        // Medians over every run so far. The rest is whole - index - files: 900, 100 and 500 ms
        // give 300 ms, and it can be negative when reading alone took longer than the import.
        const double whole = Median(st->wholeMs), index = Median(st->indexMs),
                     files = Median(st->filesMs);
        // snprintf cuts the phase text to fit the 200-byte buffer.
        char szPhases[200];
        std::snprintf(szPhases, sizeof(szPhases),
                      "; phases (medians): index %.1f ms, files read and decoded %.1f ms, rows "
                      "and the rest %.1f ms",
                      index, files, whole - index - files);
        a.note = std::to_string(st->stats.nPeersImported) + " peers " +
                 std::to_string(st->stats.nMeetingsImported) + " meetings; skipped " +
                 std::to_string(st->stats.nPeersSkipped) + " peers " +
                 std::to_string(st->stats.nRecordsSkipped) + " records" + szPhases;
        return true;
    };
    o.afterRun = [&cfg, st] {
        // The manager is dropped before its database is copied to legacy-imported.db. The copy's
        // result is not checked, and each run's copy replaces the one before.
        st->data.reset();
        // The rows the import wrote are the baseline's input.
        std::string error;
        CopyFileReplacing(cfg.LiveDb(), cfg.work + L"legacy-imported.db", error);
    };
}

}  // namespace

// Paired names share one builder and differ only by a flag. An unknown name returns false with the
// reason in status and leaves o untouched. A builder sets only the members of o that it uses.
bool MakeStoreOperation(const std::string& op, Config& cfg, Operation& o, std::string& status)
{
    if (op == "open" || op == "open-daily") {
        MakeOpen(cfg, o, op == "open-daily");
    } else if (op == "day" || op == "page") {
        MakeLoad(cfg, o, op == "page");
    } else if (op == "search-rare" || op == "search-common") {
        MakeSearch(cfg, o, op == "search-rare" ? "rare" : "common");
    } else if (op == "export") {
        MakeExport(cfg, o);
    } else if (op == "backup") {
        MakeBackup(cfg, o);
    } else if (op == "restore") {
        MakeRestore(cfg, o);
    } else if (op == "legacy-import") {
        MakeLegacyImport(cfg, o);
    } else if (op == "recover") {
        MakeRecover(cfg, o);
    } else {
        status = "unknown operation " + op;
        return false;
    }
    return true;
}

}  // namespace Bench
