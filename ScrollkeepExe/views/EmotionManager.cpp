// The emotion table: the reader of "emotions.ini", the code matching, the lazily loaded pictures
// and the picture map of the rich views.
#include "EmotionManager.h"

#include <cwchar>

#include "LanguageIni.h"

namespace {

// Registered by the default constructor and cleared by the destructor of whichever object is
// registered; GetInstance and SetInstance read and swap it.
CEmotionManager* g_pEmotionManager = nullptr;

// The program's folder with its trailing backslash; no length limit.
CStringW ProgramFolder()
{
    // On failure an empty string is returned.
    CStringW strPath;
    DWORD cch = MAX_PATH;
    for (;;) {
        wchar_t* p = strPath.GetBuffer(static_cast<int>(cch));
        DWORD n = ::GetModuleFileNameW(nullptr, p, cch);
        if (n == 0) {
            strPath.ReleaseBuffer(0);
            return strPath;
        }
        // A result equal to the buffer size means truncation, so the buffer doubles and the call
        // is retried. For a 300-character path: 260 is returned first, then 300 fits into 520.
        if (n < cch) {
            strPath.ReleaseBuffer(static_cast<int>(n));
            break;
        }
        strPath.ReleaseBuffer(0);
        cch *= 2;
    }
    int nSlash = strPath.ReverseFind(L'\\');
    // The result keeps the backslash. With no backslash it is empty.
    return nSlash >= 0 ? strPath.Left(nSlash + 1) : CStringW();
}

// An emotion's picture is a file of the emotion folder: a name that could lead out of it (a
// folder separator, a drive or stream colon, "." or "..") is never loaded. The same rule as the
// store's picture names.
bool IsBareFileName(const CStringW& strName)
{
    if (strName.IsEmpty() || strName == L"." || strName == L"..") {
        return false;
    }
    // For example "a.gif" passes, while "..\\a.gif", "sub/a.gif" and "c:a.gif" fail.
    return strName.FindOneOf(L"\\/:") < 0;
}

bool ReadWholeFile(const wchar_t* pszPath, BX_Array<BYTE>& bytes)
{
    HANDLE hFile = ::CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool bOk = false;
    LARGE_INTEGER size{};
    // Files of 64 MiB or more are refused. An empty file succeeds with an empty array.
    if (::GetFileSizeEx(hFile, &size) && size.QuadPart < 64 * 1024 * 1024) {
        bytes.SetSize(static_cast<int>(size.QuadPart));
        DWORD cbRead = 0;
        bOk = size.QuadPart == 0 ||
              (::ReadFile(hFile, bytes.GetData(), static_cast<DWORD>(size.QuadPart), &cbRead,
                          nullptr) &&
               cbRead == static_cast<DWORD>(size.QuadPart));
    }
    ::CloseHandle(hFile);
    return bOk;
}

}  // namespace

CEmotionManager::CEmotionManager()
{
    // The picture map starts with 17 hash buckets.
    m_mapPictures.InitHashTable(17);
    Load();
    // Only this constructor registers the object as the process's table.
    g_pEmotionManager = this;
}

CEmotionManager::CEmotionManager(const wchar_t* pszIniPath, const wchar_t* pszEmotionFolder)
{
    m_mapPictures.InitHashTable(17);
    // This constructor loads from the given paths and leaves the registered instance unchanged.
    m_strFolder = pszEmotionFolder != nullptr ? pszEmotionFolder : L"";
    if (pszIniPath != nullptr) {
        LoadFile(pszIniPath);
    }
}

CEmotionManager::~CEmotionManager()
{
    ReleasePictures();
    if (g_pEmotionManager == this) {
        g_pEmotionManager = nullptr;
    }
}

CEmotionManager* CEmotionManager::GetInstance()
{
    return g_pEmotionManager;
}

CEmotionManager* CEmotionManager::SetInstance(CEmotionManager* pTable)
{
    // The previous table is returned so the caller can restore it.
    CEmotionManager* pOld = g_pEmotionManager;
    g_pEmotionManager = pTable;
    return pOld;
}

void CEmotionManager::Load()
{
    CStringW strProgram = ProgramFolder();
    // Pictures are looked up in the emotion subfolder of the program folder, whichever ini is
    // chosen.
    m_strFolder = strProgram + L"emotion\\";
    CLanguageIni lang(CStringW(L"emotions.ini"));
    CStringW strPath;
    if (lang.GetState() == 0) {
        // Beside the current language's resource library; nothing when that cannot be named.
        if (!lang.GetCurrentResDllPath(strPath)) {
            return;
        }
    } else {
        strPath = strProgram + L"emotions.ini";
    }
    if (!strPath.IsEmpty()) {
        LoadFile(strPath);
    }
}

void CEmotionManager::LoadFile(const wchar_t* pszPath)
{
    BX_Array<BYTE> bytes;
    if (!ReadWholeFile(pszPath, bytes)) {
        return;
    }
    LoadFromBytes(bytes.GetData(), static_cast<size_t>(bytes.GetSize()));
}

void CEmotionManager::LoadFromBytes(const BYTE* pBytes, size_t cb)
{
    // Cached pictures are released before the items that own them are dropped, so a reload starts
    // from nothing.
    ReleasePictures();
    m_arrItems.RemoveAll();
    m_arrCodes.RemoveAll();
    m_nDeclared = 0;
    CStringW strText;
    // The first two bytes are skipped, and the rest is read as UTF-16 code units. With cb 7, two
    // characters are copied and the odd byte is ignored.
    if (cb > 2 && pBytes != nullptr) {
        int cch = static_cast<int>((cb - 2) / 2);
        wchar_t* p = strText.GetBuffer(cch + 1);
        memcpy(p, pBytes + 2, static_cast<size_t>(cch) * sizeof(wchar_t));
        // A NUL inside the file ends the text, as a C string reader would see it.
        p[cch] = L'\0';
        strText.ReleaseBuffer(static_cast<int>(wcslen(p)));
    }
    int nLen = strText.GetLength();
    while (nLen > 0 && (strText[nLen - 1] == L'\r' || strText[nLen - 1] == L'\n')) {
        --nLen;
    }
    // Trailing line breaks are trimmed and exactly one CRLF is added, so the last line also ends
    // in CRLF and nextLine can find it.
    strText = strText.Left(nLen) + L"\r\n";

    int iPos = 0;
    auto nextLine = [&](CStringW& strLine) {
        int iEnd = strText.Find(L"\r\n", iPos);
        if (iEnd < 0) {
            return false;
        }
        strLine = strText.Mid(iPos, iEnd - iPos);
        iPos = iEnd + 2;
        return true;
    };
    CStringW strLine;
    if (!nextLine(strLine)) {
        return;
    }
    // The first line holds the declared entry count; each entry then takes three lines: text,
    // codes and file name.
    m_nDeclared = _wtoi(strLine);
    for (;;) {
        CEmotionItem item;
        if (!nextLine(item.m_strText) || !nextLine(item.m_strCodes) ||
            !nextLine(item.m_strFileName)) {
            break;
        }
        m_arrItems.Add(item);
        // Reading stops at the declared count. With a count of zero or less, this test never
        // matches and every complete group of three lines is read.
        if (m_arrItems.GetSize() == m_nDeclared) {
            break;
        }
    }
    BuildCodeList();
}

void CEmotionManager::BuildCodeList()
{
    m_arrCodes.RemoveAll();
    for (int i = 0; i < m_arrItems.GetSize(); ++i) {
        const CStringW& strCodes = m_arrItems[i].m_strCodes;
        int iStart = 0;
        // Codes are split on single spaces, and the empty pieces from double spaces are skipped.
        // For ":) :(  ;)", three codes result.
        while (iStart <= strCodes.GetLength()) {
            int iSpace = strCodes.Find(L' ', iStart);
            int iEnd = iSpace < 0 ? strCodes.GetLength() : iSpace;
            if (iEnd > iStart) {
                m_arrCodes.Add(strCodes.Mid(iStart, iEnd - iStart));
            }
            if (iSpace < 0) {
                break;
            }
            iStart = iSpace + 1;
        }
    }
}

int CEmotionManager::FindEntry(const wchar_t* pszCode) const
{
    if (pszCode == nullptr || *pszCode == L'\0') {
        return -1;
    }
    for (int i = 0; i < m_arrItems.GetSize(); ++i) {
        const CStringW& strCodes = m_arrItems[i].m_strCodes;
        int iPos = strCodes.Find(pszCode);
        // A code matches when its first occurrence starts the codes line or follows a space. For
        // ":) :(" and ":(", it is found at 3 after a space, so the entry matches.
        if (iPos == 0 || (iPos > 0 && strCodes[iPos - 1] == L' ')) {
            return i;
        }
    }
    return -1;
}

IPicture* CEmotionManager::FindPicture(const wchar_t* pszCode)
{
    int i = FindEntry(pszCode);
    return i < 0 ? nullptr : GetPictureAt(i);
}

IPicture* CEmotionManager::FindPictureEx(const wchar_t* pszCode, CStringW& strPath, int& nIndex)
{
    int i = FindEntry(pszCode);
    if (i < 0) {
        return nullptr;
    }
    // nIndex is written only when an entry matched.
    nIndex = i;
    return GetPicture(i, strPath);
}

IPicture* CEmotionManager::GetPicture(int nIndex, CStringW& strPath)
{
    IPicture* pPicture = GetPictureAt(nIndex);
    // strPath is set only for an index in range, and it receives whatever full path the item
    // holds.
    if (nIndex >= 0 && nIndex < m_arrItems.GetSize()) {
        strPath = m_arrItems[nIndex].m_strFullPath;
    }
    return pPicture;
}

IPicture* CEmotionManager::GetPictureAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_arrItems.GetSize()) {
        return nullptr;
    }
    CEmotionItem& item = m_arrItems[nIndex];
    // Pictures load on first use. A failed load leaves the pointer null, so the next call tries
    // again.
    if (item.m_pPicture == nullptr) {
        // A file name that could lead out of the emotion folder gives no picture and no full path.
        if (!IsBareFileName(item.m_strFileName)) {
            return nullptr;
        }
        item.m_strFullPath = m_strFolder + item.m_strFileName;
        item.m_pPicture = LoadPicture(item.m_strFullPath);
    }
    return item.m_pPicture;
}

IPicture* CEmotionManager::LoadPicture(const wchar_t* pszPath)
{
    // Decoded from memory: loading through a path is not reliable on every platform version.
    BX_Array<BYTE> bytes;
    if (pszPath == nullptr || !ReadWholeFile(pszPath, bytes) || bytes.GetSize() == 0) {
        return nullptr;
    }
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes.GetSize()));
    if (hMem == nullptr) {
        return nullptr;
    }
    void* p = ::GlobalLock(hMem);
    if (p == nullptr) {
        ::GlobalFree(hMem);
        return nullptr;
    }
    memcpy(p, bytes.GetData(), static_cast<size_t>(bytes.GetSize()));
    ::GlobalUnlock(hMem);
    IStream* pStream = nullptr;
    // With TRUE the stream frees hMem when it is released, so the memory is freed by hand only if
    // the stream was never created.
    if (FAILED(::CreateStreamOnHGlobal(hMem, TRUE, &pStream))) {
        ::GlobalFree(hMem);
        return nullptr;
    }
    IPicture* pPicture = nullptr;
    HRESULT hr = ::OleLoadPicture(pStream, static_cast<LONG>(bytes.GetSize()), FALSE, IID_IPicture,
                                  reinterpret_cast<void**>(&pPicture));
    // The stream is released on both paths; on success the picture holds what it needs. The
    // returned picture is cached by GetPictureAt and released in ReleasePictures.
    pStream->Release();
    return SUCCEEDED(hr) ? pPicture : nullptr;
}

void CEmotionManager::SetPicturePath(UINT nId, const wchar_t* pszPath)
{
    m_mapPictures.RemoveKey(nId);
    // A null path is stored as an empty string.
    m_mapPictures.SetAt(nId, CStringW(pszPath != nullptr ? pszPath : L""));
}

void CEmotionManager::RemovePicturePath(UINT nId)
{
    m_mapPictures.RemoveKey(nId);
}

bool CEmotionManager::GetPicturePath(UINT nId, CStringW& strPath) const
{
    CStringW str;
    // strPath is left untouched when nId has no entry.
    if (!m_mapPictures.Lookup(nId, str)) {
        return false;
    }
    strPath = str;
    return true;
}

bool CEmotionManager::HasPicturePath(UINT nId) const
{
    CStringW str;
    return m_mapPictures.Lookup(nId, str) != FALSE;
}

void CEmotionManager::ReleasePictures()
{
    for (int i = 0; i < m_arrItems.GetSize(); ++i) {
        if (m_arrItems[i].m_pPicture != nullptr) {
            m_arrItems[i].m_pPicture->Release();
            // The pointer is cleared so a later GetPictureAt loads the picture again instead of
            // using a released object.
            m_arrItems[i].m_pPicture = nullptr;
        }
    }
}

// The process's one table, read while the program starts, before its entry function.
CEmotionManager g_emotionManager;
