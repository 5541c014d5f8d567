// CEmotionManager: the viewer's one table of emotions, read once from "emotions.ini" when the
// program starts, plus the process-wide running number of picture objects and the map from a
// picture object's identifier to its file path.
//
// Object identifiers: 0 to 56 name an emotion by its entry index; identifiers above 56 are
// pictures whose paths live in the picture map (filled and emptied by the rich views, read by the
// picture commands and by the client link's picture-path reply).
//
// Threads: built before any thread starts; afterwards used only by the UI thread. No lock.
// Pictures are loaded on first match and kept until ReleasePictures (the shell calls it before
// COM ends) or destruction.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include "BX_Plex.h"
#include "WinKit/Strings.h"

// One entry of the table. Copying an entry copies the picture pointer without a reference: the
// table owns the pictures.
class CEmotionItem {
public:
    IPicture* m_pPicture = nullptr;
    CStringW m_strFileName;  // third line of the entry
    CStringW m_strFullPath;  // emotion folder + file name, once the picture was first loaded
    CStringW m_strCodes;     // second line: codes separated by spaces
    CStringW m_strText;      // first line: kept, never shown
};

class CEmotionManager {
public:
    enum : UINT {
        kLastEmotionId = 56,           // identifiers above are pictures
        kFirstObjectNumber = 10000000  // first value of the running object number
    };

    // The global instance's construction: loads the table beside the program (see Load).
    CEmotionManager();
    // A table read from the given file, pictures from the given folder (ending in a backslash);
    // for tests and tools that keep their emotions elsewhere.
    CEmotionManager(const wchar_t* pszIniPath, const wchar_t* pszEmotionFolder);
    ~CEmotionManager();
    CEmotionManager(const CEmotionManager&) = delete;
    CEmotionManager& operator=(const CEmotionManager&) = delete;

    // The process's table (none before it is constructed and after it is destroyed).
    static CEmotionManager* GetInstance();
    // Makes another table the process's one, for tests and tools that keep their emotions
    // elsewhere; answers the one it replaces. Views take the instance when they are constructed.
    static CEmotionManager* SetInstance(CEmotionManager* pTable);

    // Codes of every entry in file order, each entry's in their order on its line.
    const BX_Array<CStringW>& GetCodeList() const { return m_arrCodes; }
    int GetCount() const { return m_arrItems.GetSize(); }
    int GetDeclaredCount() const { return m_nDeclared; }
    const CEmotionItem& GetItem(int nIndex) const { return m_arrItems[nIndex]; }
    const CStringW& GetFolder() const { return m_strFolder; }

    // The first entry whose codes string holds the code at its start or right after a space (the
    // code's first occurrence only); its picture, loaded on first use; none when no entry matches
    // or its picture cannot be loaded.
    IPicture* FindPicture(const wchar_t* pszCode);
    // The same match; index and full path of the entry.
    IPicture* FindPictureEx(const wchar_t* pszCode, CStringW& strPath, int& nIndex);
    IPicture* GetPicture(int nIndex, CStringW& strPath);
    // Loaded on first use; a failed load is tried again at the next request. A file name with a
    // folder separator, "..", a drive or a stream name is never loaded.
    IPicture* GetPictureAt(int nIndex);
    // Reads the file and decodes it from memory; none when it cannot be read or decoded.
    static IPicture* LoadPicture(const wchar_t* pszPath);

    // The running object number; advanced by one per call.
    UINT NextObjectNumber() { return m_nNextObject++; }
    void SetPicturePath(UINT nId, const wchar_t* pszPath);
    void RemovePicturePath(UINT nId);
    // The path stored under the identifier; strPath unchanged and false when it is not there.
    bool GetPicturePath(UINT nId, CStringW& strPath) const;
    // True when the identifier is in the picture map.
    bool HasPicturePath(UINT nId) const;
    // Releases every loaded picture (they load again on the next match).
    void ReleasePictures();

    // The table read from a file's bytes (UTF-16LE after a two-byte mark); replaces the entries
    // and the code list. Exposed for the reader's tests.
    void LoadFromBytes(const BYTE* pBytes, size_t cb);

private:
    void Load();
    void LoadFile(const wchar_t* pszPath);
    void BuildCodeList();
    int FindEntry(const wchar_t* pszCode) const;

    int m_nDeclared = 0;
    BX_Array<CEmotionItem> m_arrItems;
    CStringW m_strFolder;
    BX_Array<CStringW> m_arrCodes;
    BX_HashMap<UINT, CStringW> m_mapPictures;
    UINT m_nNextObject = kFirstObjectNumber;
};
