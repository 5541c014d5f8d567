// CHdSettingIni: the per-device connection settings of the settings tool, kept in the ini file
// fullhdsetting.ini beside the program. One section per camera ("full hd 1080p-" + n) and one per
// decoder ("MX7300Decoder" + n), each numbered from 0 and read until the first missing number.
//
// Contract:
// - Other programs read the same file, so a save touches only what this tool changed: records
//   added or updated since the last successful save are written, each into its own section (the
//   one it was read from; a new record takes the first free number of its kind). Sections, keys,
//   comments and values the tool did not change stay byte for byte, including values that were
//   too long to read and so were read as defaults.
// - Section names are matched without regard to case, as the ini document does.
// - Texts are 8-bit in the ANSI code page; the path stays wide from the program folder on.
// - UserPwd is stored as plain text because the other readers of the file expect it there; it is
//   never written anywhere else.
// - No window code; single-threaded. Failures are return values.
#pragma once

#include <windows.h>

#include "BX_IniFileEx.h"
#include "BX_Plex.h"

// One device's settings: a plain record copied whole; texts NUL-terminated.
struct DevSettingRecord {
    char szKey[255];    // section name without brackets when read from the file
    char DevName[255];  // the device's identity: its MAC text
    char ServerIP[16];
    unsigned short ServerPort;
    char UserName[32];
    char UserPwd[32];
    unsigned short LocalPort;
    int BitRate;
};
static_assert(sizeof(DevSettingRecord) == 600, "the record is 600 bytes");

// The values a record holds before anything is read for it: the read defaults of a camera.
DevSettingRecord MakeDefaultSettingRecord();

class CHdSettingIni {
public:
    // A path without ':' is put behind the program's folder after every ".\" has been removed
    // from it; the folder is taken wide, so one outside the ANSI code page works. The document is
    // loaded at once (a missing file is created empty); Load fills the lists from it.
    explicit CHdSettingIni(const char* pszPath);
    ~CHdSettingIni();
    CHdSettingIni(const CHdSettingIni&) = delete;
    CHdSettingIni& operator=(const CHdSettingIni&) = delete;

    // False when the file could neither be read nor created (the lists then stay empty).
    bool IsLoaded() const { return m_bLoaded; }
    const CStringW& GetPath() const { return m_strPath; }

    // Fills both lists from the document (replacing what they held).
    void Load();
    // Writes the records changed since the last successful save and saves the document. False
    // when a value cannot be set or the file cannot be written; the changed records then stay
    // marked, so the next Save tries them again.
    bool Save();

    // kind 0: cameras; any other value: decoders. The first record whose DevName equals pszName
    // exactly is copied into pOut (true); otherwise pOut is untouched (false).
    bool FindByName(const char* pszName, short kind, DevSettingRecord* pOut) const;
    // Overwrites the first record of that name with a copy of pRecord, or appends a copy.
    void UpdateOrAdd(const char* pszName, short kind, const DevSettingRecord* pRecord);

    int GetCount(short kind) const { return List(kind).GetSize(); }
    // The record at a list position (for tests and display); null outside the list.
    const DevSettingRecord* GetAt(short kind, int nIndex) const;

private:
    struct Entry {
        DevSettingRecord record;
        bool bDirty;
    };
    typedef BX_Array<Entry*> EntryList;

    EntryList& List(short kind) { return kind == 0 ? m_cameras : m_decoders; }
    const EntryList& List(short kind) const { return kind == 0 ? m_cameras : m_decoders; }
    void ClearLists();
    void LoadKind(short kind);
    bool WriteEntry(short kind, Entry& entry);

    EntryList m_cameras;
    EntryList m_decoders;
    BX_IniFileEx m_ini;
    CStringW m_strPath;
    bool m_bLoaded;
};
