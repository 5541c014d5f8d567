// The update engine's binary interface, shared by the updater and the engine stand-in.
//
// The engine is a library with five exports (extern "C", cdecl, undecorated names):
//   bool  qzInitialize();                 true when the engine can be used
//   void  qzUninitialize();
//   int   qzGetInterfaceName(int, char*); names interface n into a 256-byte buffer
//   void* qzCreateInstance(const char*);  the IUpdateMgr of that name, or null
//   void  qzDestroyInstance(void*);
//
// IUpdateMgr and IUpdateMgrSink are plain virtual tables: no destructor, no overloads, so that on
// i686 every slot is a thiscall entry in declaration order. The reserved slots keep the numbering;
// results the updater never reads are int. The sink may be called on any thread of the engine.
//
// Records belong to the engine and stay valid until it is destroyed; the updater never frees them.
// The i686 offsets are fixed (checked below); x86_64 keeps the field order with 8-byte pointers.
// Text in the records is in the ANSI code page.
#pragma once

#include <windows.h>

#include <cstddef>

#include "WinKit/Strings.h"

struct QZ_UpdateEntry {
    int nId;             // unique among the entries of one description
    int nKind;           // kEntryKind*
    unsigned nSize;      // bytes
    int nReserved;
    const char* pszName;  // path relative to the client folder
};

// Entry kinds the updater treats specially.
constexpr int kEntryKindFolder = -1;  // a folder to create
constexpr int kEntryKindRefused = 3;  // refused when the install asks
constexpr int kEntryKindDelete = 5;   // a file to delete, listed with " /del"

// An entry id that stands for the whole install in OnUpdateProgress.
constexpr int kWholeInstallId = -1;

struct QZ_UpdateNode {
    QZ_UpdateNode* pNext;
    int nReserved;
    QZ_UpdateEntry* pEntry;
};

struct QZ_UpdateList {
    QZ_UpdateNode* pFirst;
    int nReserved;
    int nCount;
};

struct QZ_UpdateInfo {
    const char* pszProgram;  // client program, relative to the client folder
    int nReserved1;
    const char* pszVersion;
    int nReleaseDay;  // day number of the release date
    int nReserved2[2];
    int bHideStart;  // non-zero: no "start the client" option
};

#if defined(_M_IX86) || defined(__i386__)
static_assert(offsetof(QZ_UpdateEntry, nId) == 0, "entry layout");
static_assert(offsetof(QZ_UpdateEntry, nKind) == 4, "entry layout");
static_assert(offsetof(QZ_UpdateEntry, nSize) == 8, "entry layout");
static_assert(offsetof(QZ_UpdateEntry, pszName) == 16, "entry layout");
static_assert(offsetof(QZ_UpdateNode, pNext) == 0, "node layout");
static_assert(offsetof(QZ_UpdateNode, pEntry) == 8, "node layout");
static_assert(offsetof(QZ_UpdateList, pFirst) == 0, "list layout");
static_assert(offsetof(QZ_UpdateList, nCount) == 8, "list layout");
static_assert(offsetof(QZ_UpdateInfo, pszProgram) == 0, "info layout");
static_assert(offsetof(QZ_UpdateInfo, pszVersion) == 8, "info layout");
static_assert(offsetof(QZ_UpdateInfo, nReleaseDay) == 12, "info layout");
static_assert(offsetof(QZ_UpdateInfo, bHideStart) == 24, "info layout");
#else
static_assert(offsetof(QZ_UpdateEntry, nSize) == 8, "entry layout");
static_assert(offsetof(QZ_UpdateEntry, pszName) == 16, "entry layout");
#endif

// Check results (OnCheckResult).
constexpr int kCheckResultIgnored = 0;
constexpr int kCheckResultList = 6;
constexpr int kCheckResultNothing = 7;

// Install stages (OnUpdateProgress).
constexpr int kUpdateStageProgress = 0;
constexpr int kUpdateStageError = 1;

// LoadConfig answers.
constexpr int kLoadConfigOk = 0;
constexpr int kLoadConfigMissing = 3;
constexpr int kLoadConfigBad = 8;

class IUpdateMgrSink {
public:
    virtual void OnCheckStage(int nError) = 0;                      // 0
    virtual void OnFatalError() = 0;                                // 1
    virtual void OnCheckResult(int nType) = 0;                      // 2
    virtual BOOL OnIgnoredNotify(int nCode) = 0;                    // 3
    virtual BOOL OnDownloadProgress(int bFailed, QZ_UpdateEntry* pEntry, int nBytes, int nCurrent,
                                    int nTotal) = 0;                // 4
    virtual BOOL OnQueryEntry(QZ_UpdateEntry* pEntry, int nParam) = 0;  // 5
    virtual BOOL OnUpdateProgress(int nStage, QZ_UpdateEntry* pEntry, int nParam1,
                                  int nParam2) = 0;                 // 6: TRUE retries an error
    virtual void OnDownloadDone() = 0;                              // 7
};

class IUpdateMgr {
public:
    virtual int Init(IUpdateMgrSink* pSink, int bClearLocalFileInfo, int nParam2, int nParam3,
                     const wchar_t* pszLanguage) = 0;                // 0
    virtual int Reserved1() = 0;                                     // 1
    virtual int LoadConfig(const wchar_t* pszXmlPath) = 0;           // 2: kLoadConfig*
    virtual int Reserved3() = 0;                                     // 3
    virtual int Reserved4() = 0;                                     // 4
    virtual int StartCheck() = 0;                                    // 5: non-zero failure
    virtual int Stop() = 0;                                          // 6
    virtual int ContinueCheck() = 0;                                 // 7
    virtual QZ_UpdateInfo* GetUpdateInfo() = 0;                      // 8
    virtual int Reserved9() = 0;                                     // 9
    virtual QZ_UpdateList* GetNeedUpdateList() = 0;                  // 10
    virtual int SetDownloadPath(const wchar_t* pszPath) = 0;         // 11
    virtual int StartDownload(QZ_UpdateList* pList) = 0;             // 12
    virtual int SetDownloadParams(int nParam1, int nParam2) = 0;     // 13
    virtual int Reserved14() = 0;                                    // 14
    virtual int Reserved15() = 0;                                    // 15
    virtual int StartUpdate() = 0;                                   // 16
    virtual int AbortUpdate() = 0;                                   // 17
    virtual CStringW GetDownloadPath() = 0;                          // 18
    virtual int Reserved19() = 0;                                    // 19
    virtual float GetFileProgress(int nId) = 0;                      // 20: percent
    virtual int Reserved21() = 0;                                    // 21
    virtual int Reserved22() = 0;                                    // 22
    virtual int Reserved23() = 0;                                    // 23
    virtual int GetProgress(unsigned* pDone, unsigned* pTotal) = 0;  // 24: bytes
    virtual int SetClientPath(const wchar_t* pszPath) = 0;           // 25
    virtual int Reserved26() = 0;                                    // 26
    virtual int Reserved27() = 0;                                    // 27
    virtual BOOL IsUpdating() = 0;                                   // 28
    virtual BOOL IsAppRunning(const wchar_t* pszPath) = 0;           // 29
    virtual int KillApp(DWORD dwProcessId) = 0;                      // 30
};

// The engine library's file name and the export names.
#define QZ_ENGINE_DLL "update.dll"
