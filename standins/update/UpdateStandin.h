// The update engine stand-in (update.dll): the five exports and IUpdateMgr over the small
// description of UpdateDescription.h, downloading with WinHTTP from the loopback update server
// only, installing into the client folder only.
//
// Behaviour the tests and the demo rely on:
// - LoadConfig: 0, 3 (missing) or 8 (damaged, or sizes beyond 32 bits).
// - StartCheck starts a worker: OnCheckStage(0), then after ContinueCheck the list of files that
//   are missing or different in the client folder (MD5), OnCheckResult(6), or 7 with none.
// - StartDownload fetches into the download folder (kept and reused when complete and MD5-right,
//   unless CLEARLOCALFILEINFO); a failed or stalled file is reported failed, and then OnFatalError
//   comes instead of OnDownloadDone.
// - StartUpdate replaces files atomically (copy beside, then rename over), deletes kind 5 and makes
//   kind -1 folders; a path leaving the client folder is refused.
// - KillApp refuses 0, its own process and a process whose image is not the path last given to
//   IsAppRunning; it waits (bounded) for the end.
// - Every call and every sink call is traced with its thread in update-standin.log beside the
//   library; update-standin.ini beside it injects faults (see InjectSettings).
// - The sink is called on the engine's worker threads (or the caller's, when injected); no lock is
//   held while calling out, and no call waits for a worker, except qzDestroyInstance (bounded).
#pragma once

#include <string>

// Faults and settings read from update-standin.ini, section [inject].
struct InjectSettings {
    int bInitFails = 0;        // InitFails: qzInitialize answers false
    int bNoInterface = 0;      // NoInterface: qzCreateInstance answers null
    int nLoadConfig = -1;      // LoadConfig: this answer instead of the real one
    int nStartCheck = 0;       // StartCheck: this answer (non-zero starts nothing)
    int nStageError = 0;       // StageError: OnCheckStage gets this error
    int nResultType = -1;      // ResultType: this type instead of the real one
    int bEmptyList = 0;        // EmptyList: the list is reported empty
    int bFatalAfterCheck = 0;  // FatalError: OnFatalError in place of the check result
    int bNullInfo = 0;         // NullInfo: GetUpdateInfo answers null
    int bNullList = 0;         // NullList: GetNeedUpdateList answers null
    int bNullNames = 0;        // NullNames: entries carry no name
    int nInstallErrorId = 0;   // InstallErrorId / InstallErrorTimes: that file fails n times
    int nInstallErrorTimes = 0;
    int bInstallErrorWhole = 0;     // InstallErrorWhole: the whole install fails
    int bCrash = 0;                 // Crash: an access violation on the check worker
    int bCallerThread = 0;          // CallerThread: the work runs on the calling thread
    int nReceiveTimeoutMs = 10000;  // ReceiveTimeoutMs: a stalled download fails after this
};

InjectSettings ReadInjectSettings(const std::wstring& strIniPath);
