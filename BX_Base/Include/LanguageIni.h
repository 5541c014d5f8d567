// Reader of language.ini beside the program: which interface languages exist, which one is
// current, and where the current language's resource library lies.
//
// Contract:
// - language.ini (Windows profile form): section "language" with key "type" naming the current
//   language's section; one section per language with "resdllpath" (the text between the program
//   folder and the library's file name, beginning and ending with "\") and further keys whose
//   values are listed. Sections count from 0 in file order; only 1 and up are selectable.
// - Every read and write goes through the profile functions on the file's full path, with buffers
//   that grow until the text fits, so long language lists are never cut.
// - A missing file reads as a file without sections: no language is current, no path is built.
// - Failures are return values (false, -1 for the index, 3 for the state). One thread at a time.
#pragma once

#include <windows.h>

#include "BX_StringArray.h"
#include "WinKit/Strings.h"

class CLanguageIni {
public:
    enum State {
        StateReady = 0,
        StateNoLibraryName = 2,
        StateNoIniPath = 3,
    };

    // Reads language.ini in the program folder (the module's folder); strLibraryName is the
    // resource library's file name, such as "ScrollkeepRes.dll".
    explicit CLanguageIni(const CStringW& strLibraryName);
    // The same with another program folder (without its trailing "\"), for tools and tests that
    // read a language.ini lying elsewhere.
    CLanguageIni(const CStringW& strLibraryName, const CStringW& strProgramFolder);
    virtual ~CLanguageIni();
    CLanguageIni(const CLanguageIni&) = delete;
    CLanguageIni& operator=(const CLanguageIni&) = delete;

    // The program folder + "\language.ini"; empty when the program folder is unknown.
    CStringW GetIniPath() const;
    // Reads the section list and the current language, once; false when there is no file path.
    bool Load();
    // StateNoIniPath when the path of the file is empty, else the state.
    int GetState() const;
    bool HasIniPath() const { return !m_strIniPath.IsEmpty(); }
    // The index of the section that "type" names; -1 when it names none or loading failed.
    int GetCurrentIndex() const;
    // The number of sections of the file (the "language" section included).
    int GetSectionCount() const { return m_arrSections.GetSize(); }
    // The section names in file order, without brackets.
    const BX_StringArray& GetSectionList() const { return m_arrSections; }
    const CStringW& GetProgramFolder() const { return m_strModuleDir; }

    // Appends the resource library path of language nIndex (0 < nIndex < count) to strOut.
    bool GetResDllPath(int nIndex, CStringW& strOut);
    bool GetCurrentResDllPath(CStringW& strOut);
    // Appends program folder + the section's "resdllpath" + the library's file name to strOut.
    bool ReadResDllPath(const CStringW& strSection, CStringW& strOut);

    // The values of the keys of language nIndex (0 < nIndex < count), "resdllpath" excepted.
    bool GetSectionKeys(int nIndex, BX_StringArray& arrOut);
    bool GetCurrentKeys(BX_StringArray& arrOut);
    bool ReadSectionKeys(const CStringW& strSection, BX_StringArray& arrOut);

    // Makes language nIndex (1 <= nIndex < count) current and writes its name as "type"; false,
    // with the current language unchanged, when the index is out of range or the write fails.
    bool SetCurrent(int nIndex);
    bool GetCurrentName(CStringW& strOut) const;

    // The file's section names as the profile function gives them, appended in order. A file
    // without sections gives one empty name.
    bool GetSectionNames(BX_StringArray& arrOut);
    // The key names of the section's lines, appended in order up to the first line without "=".
    bool GetSectionLines(const CStringW& strSection, BX_StringArray& arrOut);
    // The value of key in section (brackets around the section name are ignored), or the default.
    bool GetString(const CStringW& strSection, const CStringW& strKey, CStringW& strOut,
                   const CStringW& strDefault);
    // Writes key = value into the section; false when the profile write fails.
    bool WriteString(const CStringW& strSection, const CStringW& strKey, const CStringW& strValue);

private:
    void Init(const CStringW& strLibraryName);

    int m_nState;
    BX_StringArray m_arrSections;
    CStringW m_strLibName;
    CStringW m_strIniPath;
    CStringW m_strModuleDir;
    int m_nCurrent;
    bool m_bLoaded;
};
