// An ini file kept as a document in memory.
//
// Contract:
// - Every line of the file is a BX_IniItem in file order, so a file can be read, changed and
//   written back with its comments, blank lines and repeated names in place. Sections are found
//   through a case-insensitive map keyed by (bracketed name, occurrence); each section line owns a
//   map of its keys and comments keyed by (name, occurrence).
// - Files are 8-bit text in the ANSI code page, or UTF-16LE starting with FF FE. Lines end with
//   CR LF; a lone CR or LF stays inside its line.
// - The lines before the first section line form the header: they are kept as text and written
//   back unchanged, whatever they hold (a key line there has no section to belong to).
// - Paths stay wide from the caller to the file system, so a folder outside the ANSI code page
//   works; the 8-bit Load converts its path once, on entry.
// - Save never damages the file on failure: the text goes to a temporary file beside the target,
//   which replaces the target only after every write succeeded.
// - Names and values containing CR or LF are refused: they would add lines or sections to the file.
// - Single-threaded: the document's lock exists for callers that share a document; no operation
//   here takes it. Failures are return values; broken invariants are asserted, never fatal.
#pragma once

#include <windows.h>

#include "BX_CriticalSection.h"
#include "BX_Plex.h"
#include "WinKit/Strings.h"

class BX_StringArray;
class BX_StringArrayA;

// The name of a section or key with its occurrence (1 for the first line of that name).
class BX_IniKey {
public:
    BX_IniKey() : m_nIndex(0) {}
    BX_IniKey(const CStringW& strName, int nIndex) : m_strName(strName), m_nIndex(nIndex) {}
    BX_IniKey(const BX_IniKey& src) = default;
    BX_IniKey& operator=(const BX_IniKey& src) = default;
    ~BX_IniKey() = default;

    // Names compare without regard to case; indexes must be equal.
    bool operator==(const BX_IniKey& other) const;
    bool operator!=(const BX_IniKey& other) const { return !(*this == other); }

    CStringW m_strName;
    int m_nIndex;
};

// The lower-cased name, then "+" and the index when it is above 1; hash * 33 + each UTF-16 unit.
template <>
UINT HashKey<BX_IniKey>(const BX_IniKey& key);

class BX_IniItem;
typedef BX_HashMap<BX_IniKey, BX_IniItem*> BX_IniItemMap;

// One line of the document.
class BX_IniItem {
public:
    enum Type {
        Other = 0,    // any other line: no section, in no map
        Section = 1,  // "[name]": in the document's section map, owns a key map
        Key = 2,      // "name=value" with a name of at least one character
        Blank = 3,    // empty, or exactly "="
        Comment = 4,  // ";text" or "=;text" (saved without the "=")
    };

    BX_IniItem();
    ~BX_IniItem();
    BX_IniItem(const BX_IniItem&) = delete;
    BX_IniItem& operator=(const BX_IniItem&) = delete;

    // Classifies strLine, fills this (new) item, enters it in pSection's key map and links it
    // after pPrev (before pPrev's old next line). A key line whose name is in the map already takes
    // the next free occurrence when bAllowRepeat, else the earlier line (occurrence 1) is destroyed
    // and this one takes its place. Key and comment lines need a section; without one they become
    // Other. Returns m_type.
    int Parse(BX_IniItem* pSection, BX_IniItem* pPrev, const CStringW& strLine, int nKeyHashSize,
              bool bAllowRepeat);

    // Sets key to strText with the first occurrence that pSection's key map does not hold yet;
    // returns the line of occurrence 1 of strText, or null.
    static BX_IniItem* FindKey(BX_IniItem* pSection, const CStringW& strText, BX_IniKey& key);

    // Takes the line out of the list (not out of any map).
    void Unlink();

    int m_type;
    CStringW m_strLine;  // written back on save
    BX_IniKey m_key;
    CStringW m_strValue;
    BX_IniItemMap* m_lpMapKey2Value;  // section lines only
    BX_IniItem* m_lpSection;          // key, comment and blank lines
    BX_IniItem* m_lpPrev;
    BX_IniItem* m_lpNext;
};

class BX_IniFileEx {
public:
    // The callers pass 17 and 17.
    BX_IniFileEx(int nSectionHashSize, int nKeyHashSize);
    ~BX_IniFileEx();
    BX_IniFileEx(const BX_IniFileEx&) = delete;
    BX_IniFileEx& operator=(const BX_IniFileEx&) = delete;

    // Reads the file into the document (replacing what it held). A missing file is created, and
    // when bUnicodeIfNew it gets the byte-order mark and the document becomes UTF-16LE. An existing
    // file is only read, so a read-only file loads. False when the file can neither be read nor
    // created.
    bool LoadW(const wchar_t* pszPath, bool bUnicodeIfNew);
    // The same with a path in the ANSI code page.
    bool Load(const char* pszPath, bool bUnicodeIfNew);

    // Writes the document to the path it was loaded from. False, with the file untouched, when
    // nothing was loaded, the file is read-only or any write fails.
    bool Save();

    // Sets key = value in the first section of that name (brackets optional), replacing the
    // key's first occurrence; the line goes directly after the section's header line. A missing
    // section is appended. An empty key with a value adds a comment. False for invalid names or
    // line breaks in any text; the document is then unchanged. Changes are in memory until Save.
    bool SetString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue);
    bool SetInt(const wchar_t* pszSection, const wchar_t* pszKey, long nValue);

    // Queries. A section name may be given with or without its brackets; sections and keys are
    // matched without regard to case and the first occurrence of each is read.
    //
    // Appends the text of every section line (brackets as stored) to names, one per name whatever
    // its occurrences, in the section map's order (not the file's). False, names untouched, when
    // the document has no lines or no sections.
    bool GetSectionNames(BX_StringArray& names) const;
    // The value of the key, or pszDefault (null: empty) when the section or key is missing or a
    // name is invalid (empty section, "=" in either name, a line break).
    CStringW GetString(const wchar_t* pszSection, const wchar_t* pszKey,
                       const wchar_t* pszDefault) const;
    // As above into strValue; true only when the value differs from the default (case-sensitive),
    // so a key holding exactly the default answers false.
    bool GetString(const wchar_t* pszSection, const wchar_t* pszKey, CStringW& strValue,
                   const wchar_t* pszDefault) const;
    // The decimal value as _wtol reads it (blanks and sign allowed, 0 without digits); nDefault
    // when the key is missing or its value is exactly "error".
    int GetInt(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault) const;

    // 8-bit forms: every text goes through the ANSI code page to the wide form and back.
    // names is emptied first, also when the answer is false.
    bool GetSectionNames(BX_StringArrayA& names) const;
    bool GetString(const char* pszSection, const char* pszKey, CStringA& strValue,
                   const char* pszDefault) const;
    int GetInt(const char* pszSection, const char* pszKey, int nDefault) const;
    bool SetString(const char* pszSection, const char* pszKey, const char* pszValue);
    bool SetInt(const char* pszSection, const char* pszKey, int nValue);

    // Not empty, no "=" and no line break.
    static bool IsValidSectionName(const wchar_t* pszName);
    // No "=" and no line break; empty is allowed.
    static bool IsValidKeyName(const wchar_t* pszName);

    // Occurrence 1 of the section line strBracketed ("[name]", any case), or null.
    BX_IniItem* FindSection(const CStringW& strBracketed) const;
    // Occurrence 1 of a key or comment of the section, or null.
    static BX_IniItem* FindKeyLine(const BX_IniItem* pSection, const CStringW& strName);

    BX_IniItem* GetFirstLine() const { return m_lpFirst; }
    bool IsUnicode() const { return m_bUnicode; }
    // The lines before the first section, each followed by "\r\n".
    const CStringW& GetHeader() const { return m_strHeader; }
    const CStringW& GetPath() const { return m_strPath; }

private:
    void Clear();
    // Enters a section line in the section map under its text and first free occurrence.
    void AddSection(BX_IniItem* pSection);
    BX_IniItem* GetLastLine() const;
    void ParseText(const CStringW& strText);

    int m_nKeyHashSize;
    BX_CriticalSection m_lock;
    BX_IniItem* m_lpFirst;
    BX_IniItemMap m_mapSections;
    CStringW m_strPath;
    bool m_bUnicode;
    // Kept wide so a UTF-16LE file's header survives characters outside the ANSI code page.
    CStringW m_strHeader;
};
