// CDailyBackup: the owner's daily backup copies, "<owner>.1" (newest) to "<owner>.5" and the
// latest good copy ".6" in the vantordesk folder, made on a thread of their own once the main
// window shows: the login never waits for a copy.
//
// A copy is made at most once a day, and only when the history file changed since the newest copy.
// It is taken with SQLite's online backup on a read-only connection of its own, a few pages per
// step with a pause between steps so that the client's writes go first, into "<owner>.new" (grown
// under "<owner>.new.part"). Only that private copy is checked: a copy that names the owner and
// that SQLite finds sound is rotated in; a damaged snapshot never becomes a backup copy (kDamaged:
// the history is marked damaged, so that its next open recovers it, and the listener is told).
// When no copy is due, the same snapshot is taken and checked all the same and then deleted: the
// live file is checked once per run (kUpToDate when it passes). A stop during the copy deletes the
// part: no half copy ever stands under a rotation name. A live file bigger than the size cap is
// neither copied nor checked (kFailed).
//
// Threads: Start, Stop, Wait and SetListener on the UI thread; the listener is called on the
// copy's thread (it must not touch a window; post to one instead). GetOutcome from any thread.
#pragma once

#include <windows.h>

#include "UserID.h"
#include "WinKit/Strings.h"

class CDailyBackup {
public:
    enum Outcome : int {
        kNotRun = 0,     // never started
        kRunning = 1,    // the thread works
        kUpToDate = 2,   // no copy was due (today's is there, or the file has not changed since
                         // the newest copy) and the live file passed its check
        kRotated = 3,    // a sound copy became "<owner>.1" (and ".6")
        kDamaged = 4,    // the snapshot failed its check: nothing was rotated
        kFailed = 5,     // the copy could not be made or moved (nothing was rotated)
        kCancelled = 6,  // stopped before the end (nothing was rotated)
    };
    // Called once per run with its outcome, on the copy's thread. Must not throw.
    typedef void (*Listener)(void* pContext, int nOutcome);

    CDailyBackup();
    // Stops a running copy and waits for it.
    ~CDailyBackup();
    CDailyBackup(const CDailyBackup&) = delete;
    CDailyBackup& operator=(const CDailyBackup&) = delete;

    // Starts the copy of the file at strDbPath for the owner, with strFolder (the vantordesk
    // folder, trailing backslash) holding the copies. False when a copy still runs, an argument is
    // empty or invalid, or the thread cannot be started.
    bool Start(const CStringW& strDbPath, const CStringW& strFolder, const CUserID& owner,
               unsigned long long ullMaxBytes = kDefaultMaxBytes);
    // Asks a running copy to stop and waits for its thread. Harmless when none runs.
    void Stop();
    // Waits up to dwMs for a running copy to end; true when none runs any more.
    bool Wait(DWORD dwMs);
    // The outcome of the last run (kRunning while it works).
    int GetOutcome() const;
    void SetListener(Listener pfnListener, void* pContext);

    // The whole job on the calling thread; the thread runs it. *pCancel (may be null) is read
    // between steps: non-zero stops the copy. Answers the outcome.
    static int Run(const CStringW& strDbPath, const CStringW& strFolder, const CUserID& owner,
                   const volatile LONG* pCancel, unsigned long long ullMaxBytes = kDefaultMaxBytes);

    // The most a copy may write (the restore's size cap).
    static const unsigned long long kDefaultMaxBytes = 4ULL * 1024 * 1024 * 1024;

    // Pages copied per step and the pause between steps.
    enum : int { kPagesPerStep = 256, kPauseMs = 1 };

private:
    static unsigned __stdcall ThreadProc(void* pParam) noexcept;
    void CloseThread();

    HANDLE m_hThread;
    volatile LONG m_nCancel;
    volatile LONG m_nOutcome;
    CStringW m_strDbPath;
    CStringW m_strFolder;
    CUserID m_owner;
    unsigned long long m_ullMaxBytes;
    Listener m_pfnListener;
    void* m_pListenerContext;
};
