// What the history store needs from the program around it, without any window code:
// - the program folder that every path of the store starts from (the history database, its
//   backup copies, the picture folder), which a test can point at a temporary folder;
// - a sink for the one notice the store gives the user (a damaged history file was set aside),
//   which the shell implements with a message box and tests replace.
//
// Both are set once at start-up on the UI thread, before any store object is opened; reading them
// is safe from any thread.
#pragma once

#include "WinKit/Strings.h"

// Implemented by the shell (a message box) and by tests (a recorder). Called on the thread that
// opens the store. Must not throw.
class IStoreNotice {
public:
    // The owner's history file could not be read as a database and was set aside; the store goes
    // on with a backup copy or a new empty file.
    virtual void OnHistoryDamaged() = 0;

protected:
    ~IStoreNotice() = default;
};

namespace StoreHost {

// The texts of the damaged-history notice, for the shell's message box.
extern const wchar_t* const kDamagedHistoryText;
extern const wchar_t* const kDamagedHistoryCaption;

// The program folder, ending with a backslash. By default the folder of the running program's
// file; after SetProgramFolder the given folder (a backslash is appended when it lacks one). An
// empty text restores the default.
CStringW GetProgramFolder();
void SetProgramFolder(const CStringW& folder);

// The notice sink; none by default (the notice is then dropped). Returns the previous sink.
IStoreNotice* SetNotice(IStoreNotice* pNotice);
IStoreNotice* GetNotice();
// Passes the damaged-history notice to the sink, if any.
void NotifyHistoryDamaged();

}  // namespace StoreHost
