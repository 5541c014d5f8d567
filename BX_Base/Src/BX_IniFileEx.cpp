/*
 * Keeps an INI file as a doubly linked list of BX_IniItem lines, so it can be saved back with its
 * comments and line order intact. Lines before the first section go verbatim into m_strHeader.
 * From the first section on, each line is an item: m_mapSections maps section text to section
 * items, and each section item owns a map from key names to its key and comment items. Keys
 * compare without case and carry an index, so repeats of a name get 2, 3 and so on, while lookups
 * reach only index 1. Load fills the list through ParseText, the Set methods edit it in memory,
 * and Save writes it out through a temporary file.
 */
#include "BX_IniFileEx.h"

#include <cwchar>
#include <cstdlib>
#include <vector>

#include "BX_Assert.h"
#include "BX_StringArray.h"

namespace {

// Closes a file handle when it goes out of scope.
class CFileHandle {
public:
    explicit CFileHandle(HANDLE h) : m_h(h) {}
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    bool IsValid() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
    // Reports whether CloseHandle succeeded; an already closed handle counts as success, and the
    // handle is marked closed either way.
    bool Close()
    {
        if (m_h == INVALID_HANDLE_VALUE) {
            return true;
        }
        const BOOL bOk = ::CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
        return bOk != FALSE;
    }

private:
    HANDLE m_h;
};

bool HasLineBreak(const wchar_t* psz)
{
    return psz != nullptr && std::wcspbrk(psz, L"\r\n") != nullptr;
}

bool StartsWith(const CStringW& str, wchar_t ch)
{
    return !str.IsEmpty() && str[0] == ch;
}

bool EndsWith(const CStringW& str, wchar_t ch)
{
    return !str.IsEmpty() && str[str.GetLength() - 1] == ch;
}

// "=" after the first character and no ";" in front: "name=value".
bool IsKeyLine(const CStringW& strLine)
{
    return strLine.Find(L'=') > 0 && strLine[0] != L';';
}

// The lines that open a section; "[A=1]" is a key line and does not.
bool IsSectionLine(const CStringW& strLine)
{
    return !IsKeyLine(strLine) && StartsWith(strLine, L'[') && EndsWith(strLine, L']');
}

CStringW AnsiToWide(const char* pch, int nLength)
{
    CStringW str;
    if (nLength <= 0) {
        return str;
    }
    // Converts from the system ANSI code page in two passes, the first asking for the wide length;
    // text that cannot be converted yields an empty string.
    const int nWide = ::MultiByteToWideChar(CP_ACP, 0, pch, nLength, nullptr, 0);
    if (nWide <= 0) {
        return str;
    }
    wchar_t* pBuffer = str.GetBufferSetLength(nWide);
    ::MultiByteToWideChar(CP_ACP, 0, pch, nLength, pBuffer, nWide);
    str.ReleaseBufferSetLength(nWide);
    return str;
}

void AppendAnsi(std::vector<char>& out, const CStringW& str)
{
    if (str.IsEmpty()) {
        return;
    }
    // Uses the same two-pass sizing in the other direction and appends the result to the end of
    // out.
    const int nBytes =
        ::WideCharToMultiByte(CP_ACP, 0, str, str.GetLength(), nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0) {
        return;
    }
    const size_t nOld = out.size();
    out.resize(nOld + static_cast<size_t>(nBytes));
    ::WideCharToMultiByte(CP_ACP, 0, str, str.GetLength(), out.data() + nOld, nBytes, nullptr,
                          nullptr);
}

void AppendUtf16(std::vector<char>& out, const wchar_t* pch, int nLength)
{
    for (int i = 0; i < nLength; ++i) {
        // Each unit is written low byte first, matching the FF FE mark that Save puts in front.
        const unsigned int unit = static_cast<unsigned short>(pch[i]);
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
}

bool ReadAll(HANDLE hFile, std::vector<char>& data)
{
    LARGE_INTEGER size;
    // A size above the bound, or one that GetFileSizeEx cannot give, fails the read.
    if (!::GetFileSizeEx(hFile, &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFF0) {
        return false;
    }
    data.resize(static_cast<size_t>(size.QuadPart));
    size_t nDone = 0;
    while (nDone < data.size()) {
        DWORD nRead = 0;
        const DWORD nWant = static_cast<DWORD>(data.size() - nDone);
        if (!::ReadFile(hFile, data.data() + nDone, nWant, &nRead, nullptr)) {
            return false;
        }
        if (nRead == 0) {
            break;  // the file shrank under us: keep what was there
        }
        nDone += nRead;
    }
    data.resize(nDone);
    return true;
}

bool WriteAll(HANDLE hFile, const std::vector<char>& data)
{
    size_t nDone = 0;
    while (nDone < data.size()) {
        DWORD nWritten = 0;
        const DWORD nWant = static_cast<DWORD>(data.size() - nDone);
        // A write that reports zero bytes counts as failure, so the loop cannot spin forever.
        if (!::WriteFile(hFile, data.data() + nDone, nWant, &nWritten, nullptr) || nWritten == 0) {
            return false;
        }
        nDone += nWritten;
    }
    return true;
}

CStringW FullPathOf(const CStringW& strPath)
{
    // The first call gives the size including the terminator and the second gives the length
    // without it; a second result that no longer fits returns an empty string.
    const DWORD nNeed = ::GetFullPathNameW(strPath, 0, nullptr, nullptr);
    if (nNeed == 0) {
        return CStringW();
    }
    CStringW strFull;
    wchar_t* pBuffer = strFull.GetBufferSetLength(static_cast<int>(nNeed));
    const DWORD nLength = ::GetFullPathNameW(strPath, nNeed, pBuffer, nullptr);
    if (nLength == 0 || nLength >= nNeed) {
        strFull.ReleaseBufferSetLength(0);
        return CStringW();
    }
    strFull.ReleaseBufferSetLength(static_cast<int>(nLength));
    return strFull;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// BX_IniKey

bool BX_IniKey::operator==(const BX_IniKey& other) const
{
    // Names compare without regard to case, and two keys match only when their indices also match.
    return m_nIndex == other.m_nIndex &&
           ::_wcsicmp(m_strName.GetString(), other.m_strName.GetString()) == 0;
}

template <>
UINT HashKey<BX_IniKey>(const BX_IniKey& key)
{
    // Hashes the lower-cased name with "+index" appended for indices past 1; for example, Name
    // with index 2 hashes the text name+2.
    CStringW strText(key.m_strName);
    if (!strText.IsEmpty()) {
        const int nLength = strText.GetLength();
        ::CharLowerBuffW(strText.GetBuffer(), static_cast<DWORD>(nLength));
        strText.ReleaseBufferSetLength(nLength);
    }
    if (key.m_nIndex > 1) {
        strText.AppendFormat(L"+%d", key.m_nIndex);
    }
    UINT nHash = 0;
    const wchar_t* p = strText.GetString();
    for (int i = 0, n = strText.GetLength(); i < n; ++i) {
        // Multiplies by 33 and adds each UTF-16 unit, wrapping round in unsigned arithmetic.
        nHash = nHash * 33 + static_cast<unsigned short>(p[i]);
    }
    return nHash;
}

// ---------------------------------------------------------------------------------------------
// BX_IniItem

BX_IniItem::BX_IniItem()
    : m_type(Other),
      m_lpMapKey2Value(nullptr),
      m_lpSection(nullptr),
      m_lpPrev(nullptr),
      m_lpNext(nullptr)
{
}

BX_IniItem::~BX_IniItem()
{
    // Only the map is freed; the items it points to belong to the line list and are deleted by
    // BX_IniFileEx::Clear.
    delete m_lpMapKey2Value;
}

void BX_IniItem::Unlink()
{
    // Joins the neighbours and detaches this line without touching m_lpFirst. That holds because
    // only key and comment lines are unlinked here, and the list always begins with a section
    // line.
    if (m_lpPrev != nullptr) {
        m_lpPrev->m_lpNext = m_lpNext;
    }
    if (m_lpNext != nullptr) {
        m_lpNext->m_lpPrev = m_lpPrev;
    }
    m_lpPrev = nullptr;
    m_lpNext = nullptr;
}

BX_IniItem* BX_IniItem::FindKey(BX_IniItem* pSection, const CStringW& strText, BX_IniKey& key)
{
    // The key starts at index 1 and, when that name exists, moves on to the first free index.
    // Example: when a is mapped at indices 1 and 2, the index-1 line is returned and key ends at
    // index 3.
    key = BX_IniKey(strText, 1);
    if (pSection == nullptr || pSection->m_lpMapKey2Value == nullptr) {
        return nullptr;
    }
    BX_IniItemMap& map = *pSection->m_lpMapKey2Value;
    BX_IniItem* pFirst = nullptr;
    if (!map.Lookup(key, pFirst)) {
        return nullptr;
    }
    BX_IniItem* pOther = nullptr;
    do {
        ++key.m_nIndex;
    } while (map.Lookup(key, pOther));
    return pFirst;
}

int BX_IniItem::Parse(BX_IniItem* pSection, BX_IniItem* pPrev, const CStringW& strLine,
                      int nKeyHashSize, bool bAllowRepeat)
{
    // A pSection that is not a section line asserts and is treated as no section, so the line
    // stays Other.
    if (pSection != nullptr) {
        BX_ASSERT_TEXT(pSection->m_type == Section && pSection->m_lpMapKey2Value,
                       "m_type == Section && m_lpMapKey2Value");
        if (pSection->m_type != Section || pSection->m_lpMapKey2Value == nullptr) {
            pSection = nullptr;
        }
    }

    m_strLine = strLine;
    m_type = Other;
    // A key line outside any section is left as Other, which keeps it in the list but out of every
    // map.
    if (IsKeyLine(strLine)) {
        if (pSection != nullptr) {
            const int nEqual = strLine.Find(L'=');
            BX_IniKey key;
            BX_IniItem* pFirst = FindKey(pSection, strLine.Left(nEqual), key);
            // When repeats are not allowed, the earlier line of that name is deleted and the new
            // one takes index 1; if the deleted line was the one to insert after, its predecessor
            // takes that place.
            if (pFirst != nullptr && !bAllowRepeat) {
                if (pPrev == pFirst) {
                    pPrev = pFirst->m_lpPrev;
                }
                pSection->m_lpMapKey2Value->RemoveKey(pFirst->m_key);
                pFirst->Unlink();
                delete pFirst;
                key.m_nIndex = 1;
            }
            m_type = Key;
            m_key = key;
            // The value is everything after the first '=', unchanged.
            m_strValue = strLine.Mid(nEqual + 1);
            m_lpSection = pSection;
            (*pSection->m_lpMapKey2Value)[m_key] = this;
        }
    } else if (StartsWith(strLine, L'[') && EndsWith(strLine, L']')) {
        m_type = Section;
        // A section line is its own value, brackets included, and gets its own key map; a hash
        // size of zero or less falls back to 17.
        m_key = BX_IniKey(strLine, 1);
        m_strValue = strLine;
        m_lpMapKey2Value = new BX_IniItemMap(10);
        m_lpMapKey2Value->InitHashTable(nKeyHashSize > 0 ? static_cast<UINT>(nKeyHashSize) : 17,
                                        FALSE);
    } else if (StartsWith(strLine, L';') ||
               (strLine.GetLength() >= 2 && strLine[0] == L'=' && strLine[1] == L';')) {
        if (pSection != nullptr) {
            // A line "=;text" becomes the comment ";text". Comments enter the key map under their
            // whole text, and FindKey gives repeated comments distinct indices.
            m_strLine = strLine[0] == L'=' ? strLine.Mid(1) : strLine;
            m_type = Comment;
            FindKey(pSection, m_strLine, m_key);
            m_strValue = m_strLine;
            m_lpSection = pSection;
            (*pSection->m_lpMapKey2Value)[m_key] = this;
        }
    } else if (strLine.IsEmpty() || strLine == L"=") {
        // An empty line or a lone "=" is Blank: it remembers its section but enters no map.
        m_type = Blank;
        m_lpSection = pSection;
    }

    BX_ASSERT((m_type == Section) == (m_lpMapKey2Value != NULL));
    if (m_type == Section || m_type == Other) {
        BX_ASSERT(m_lpSection == NULL);
    }
    if (m_type == Key || m_type == Comment) {
        BX_ASSERT(m_lpSection);
    }

    // The line is linked in right after pPrev; with no pPrev it stands alone until the caller sets
    // m_lpFirst.
    m_lpPrev = pPrev;
    if (pPrev != nullptr) {
        m_lpNext = pPrev->m_lpNext;
        if (m_lpNext != nullptr) {
            m_lpNext->m_lpPrev = this;
        }
        pPrev->m_lpNext = this;
    }
    return m_type;
}

// ---------------------------------------------------------------------------------------------
// BX_IniFileEx

BX_IniFileEx::BX_IniFileEx(int nSectionHashSize, int nKeyHashSize)
    : m_nKeyHashSize(nKeyHashSize > 0 ? nKeyHashSize : 17),
      m_lpFirst(nullptr),
      m_mapSections(10),
      m_bUnicode(false)
{
    m_mapSections.InitHashTable(nSectionHashSize > 0 ? static_cast<UINT>(nSectionHashSize) : 17,
                                TRUE);
}

BX_IniFileEx::~BX_IniFileEx()
{
    Clear();
}

void BX_IniFileEx::Clear()
{
    m_mapSections.RemoveAll();
    // Section lines own their key maps; the maps hold only pointers, so free them first and the
    // lines after.
    for (BX_IniItem* p = m_lpFirst; p != nullptr; p = p->m_lpNext) {
        if (p->m_lpMapKey2Value != nullptr) {
            p->m_lpMapKey2Value->RemoveAll();
        }
    }
    BX_IniItem* p = m_lpFirst;
    while (p != nullptr) {
        BX_IniItem* pNext = p->m_lpNext;
        delete p;
        p = pNext;
    }
    m_lpFirst = nullptr;
    // The path and the encoding flag are kept.
    m_strHeader.Empty();
}

bool BX_IniFileEx::IsValidSectionName(const wchar_t* pszName)
{
    // A section name must be non-empty and hold no '=' or line break; a null key name is allowed
    // and means an empty one.
    return pszName != nullptr && *pszName != L'\0' && std::wcschr(pszName, L'=') == nullptr &&
           !HasLineBreak(pszName);
}

bool BX_IniFileEx::IsValidKeyName(const wchar_t* pszName)
{
    return pszName == nullptr || (std::wcschr(pszName, L'=') == nullptr && !HasLineBreak(pszName));
}

BX_IniItem* BX_IniFileEx::FindSection(const CStringW& strBracketed) const
{
    UINT nBucket = 0;
    // Only index 1 is looked up, so of several sections with the same name only the first is
    // reached.
    const BX_IniItemMap::CAssoc* pAssoc =
        m_mapSections.GetAssocAt(BX_IniKey(strBracketed, 1), nBucket);
    return pAssoc != nullptr ? pAssoc->value : nullptr;
}

BX_IniItem* BX_IniFileEx::FindKeyLine(const BX_IniItem* pSection, const CStringW& strName)
{
    if (pSection == nullptr || pSection->m_lpMapKey2Value == nullptr) {
        return nullptr;
    }
    BX_IniItem* pItem = nullptr;
    return pSection->m_lpMapKey2Value->Lookup(BX_IniKey(strName, 1), pItem) ? pItem : nullptr;
}

void BX_IniFileEx::AddSection(BX_IniItem* pSection)
{
    BX_IniKey key(pSection->m_strLine, 1);
    BX_IniItem* pOther = nullptr;
    // A repeated section name gets the next free index, so its lines stay in the list without
    // replacing the first section.
    while (m_mapSections.Lookup(key, pOther)) {
        ++key.m_nIndex;
    }
    pSection->m_key = key;
    m_mapSections[key] = pSection;
}

BX_IniItem* BX_IniFileEx::GetLastLine() const
{
    // Walks the whole list, so each call costs one step per line.
    BX_IniItem* p = m_lpFirst;
    while (p != nullptr && p->m_lpNext != nullptr) {
        p = p->m_lpNext;
    }
    return p;
}

bool BX_IniFileEx::Load(const char* pszPath, bool bUnicodeIfNew)
{
    if (pszPath == nullptr) {
        return false;
    }
    const CStringW strPath(pszPath);
    return LoadW(strPath, bUnicodeIfNew);
}

bool BX_IniFileEx::LoadW(const wchar_t* pszPath, bool bUnicodeIfNew)
{
    if (pszPath == nullptr || *pszPath == L'\0') {
        return false;
    }
    // The object is cleared first, so a failed load leaves it empty.
    Clear();
    // Kept absolute so a later change of the current folder cannot redirect the Save.
    m_strPath = FullPathOf(pszPath);
    if (m_strPath.IsEmpty()) {
        m_strPath = pszPath;
    }
    m_bUnicode = false;

    // An existing file is opened for reading only: a read-only file, or one that another program
    // holds open for writing, must still load.
    CFileHandle file(::CreateFileW(m_strPath, GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) {
        const DWORD dwError = ::GetLastError();
        // Only a missing file is created; any other failure, such as a missing folder or denied
        // access, fails the load.
        if (dwError != ERROR_FILE_NOT_FOUND) {
            return false;
        }
        // A missing file is created so that the later Save has a place to go.
        CFileHandle created(::CreateFileW(m_strPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!created.IsValid()) {
            return false;
        }
        if (bUnicodeIfNew) {
            m_bUnicode = true;
            static const char kMark[2] = {'\xFF', '\xFE'};
            DWORD nWritten = 0;
            if (!::WriteFile(created.Get(), kMark, 2, &nWritten, nullptr) || nWritten != 2) {
                return false;
            }
        }
        // A new file loads as empty; with bUnicodeIfNew it already carries the UTF-16 mark, and
        // later saves are in UTF-16.
        return created.Close();
    }

    std::vector<char> data;
    if (!ReadAll(file.Get(), data)) {
        return false;
    }
    file.Close();
    // A file of zero or one byte loads as empty.
    if (data.size() <= 1) {
        return true;
    }

    CStringW strText;
    // A leading FF FE marks little-endian UTF-16: units are built low byte first and an odd last
    // byte is dropped. Any other content is taken as ANSI text.
    if (static_cast<unsigned char>(data[0]) == 0xFF &&
        static_cast<unsigned char>(data[1]) == 0xFE) {
        m_bUnicode = true;
        const int nUnits = static_cast<int>((data.size() - 2) / 2);
        if (nUnits > 0) {
            wchar_t* pBuffer = strText.GetBufferSetLength(nUnits);
            for (int i = 0; i < nUnits; ++i) {
                const unsigned char lo = static_cast<unsigned char>(data[2 + 2 * i]);
                const unsigned char hi = static_cast<unsigned char>(data[3 + 2 * i]);
                pBuffer[i] = static_cast<wchar_t>(lo | (hi << 8));
            }
            strText.ReleaseBufferSetLength(nUnits);
        }
    } else {
        strText = AnsiToWide(data.data(), static_cast<int>(data.size()));
    }
    ParseText(strText);
    return true;
}

void BX_IniFileEx::ParseText(const CStringW& strBody)
{
    if (strBody.IsEmpty()) {
        return;
    }
    // Trailing NULs and line ends are dropped, then the last line gets its line end back.
    const wchar_t* pch = strBody.GetString();
    int nLength = strBody.GetLength();
    while (nLength > 0 &&
           (pch[nLength - 1] == L'\0' || pch[nLength - 1] == L'\r' || pch[nLength - 1] == L'\n')) {
        --nLength;
    }
    CStringW strText(pch, nLength);
    strText += L"\r\n";
    pch = strText.GetString();
    nLength = strText.GetLength();

    BX_IniItem* pSection = nullptr;
    BX_IniItem* pLast = nullptr;
    bool bSectionSeen = false;
    int nStart = 0;
    while (nStart < nLength) {
        int nEnd = nStart;
        // Lines end only at a CR LF pair; a lone CR or LF stays inside the line.
        while (nEnd + 1 < nLength && !(pch[nEnd] == L'\r' && pch[nEnd + 1] == L'\n')) {
            ++nEnd;
        }
        if (nEnd + 1 >= nLength) {
            break;  // cannot happen: the text ends with "\r\n"
        }
        const CStringW strLine(pch + nStart, nEnd - nStart);
        nStart = nEnd + 2;

        // Example: for the three lines a=1, [S] and k=v, a=1 goes to the header and the list holds
        // [S] followed by k=v.
        if (!bSectionSeen && !IsSectionLine(strLine)) {
            // Kept as it stands: comments, notes and even key lines that no section can hold.
            m_strHeader += strLine;
            m_strHeader += L"\r\n";
            continue;
        }
        bSectionSeen = true;
        BX_IniItem* pItem = new BX_IniItem;
        // Repeats are allowed here, so every duplicate key in the file is kept, with indices 2, 3
        // and so on.
        if (pItem->Parse(pSection, pLast, strLine, m_nKeyHashSize, true) == BX_IniItem::Section) {
            AddSection(pItem);
            pSection = pItem;
        }
        // The first item is always a section line, since everything before one went to the header.
        if (m_lpFirst == nullptr) {
            m_lpFirst = pItem;
        }
        pLast = pItem;
    }
}

bool BX_IniFileEx::Save()
{
    if (m_strPath.IsEmpty()) {
        return false;
    }
    // The path is made absolute again, and a read-only target or a folder of that name is refused
    // before anything is written.
    const CStringW strTarget = FullPathOf(m_strPath);
    if (strTarget.IsEmpty()) {
        return false;
    }
    const DWORD dwAttributes = ::GetFileAttributesW(strTarget);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
        (dwAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return false;
    }

    std::vector<char> out;
    // The header is written as it stands, with its own line ends, and each list line then gets CR
    // LF; UTF-16 output starts with the FF FE mark.
    if (m_bUnicode) {
        out.push_back('\xFF');
        out.push_back('\xFE');
        AppendUtf16(out, m_strHeader, m_strHeader.GetLength());
        for (const BX_IniItem* p = m_lpFirst; p != nullptr; p = p->m_lpNext) {
            AppendUtf16(out, p->m_strLine, p->m_strLine.GetLength());
            AppendUtf16(out, L"\r\n", 2);
        }
    } else {
        AppendAnsi(out, m_strHeader);
        for (const BX_IniItem* p = m_lpFirst; p != nullptr; p = p->m_lpNext) {
            AppendAnsi(out, p->m_strLine);
            out.push_back('\r');
            out.push_back('\n');
        }
    }

    // The new text goes beside the target and replaces it only when complete, so a full disk or
    // a failed write never costs the settings already on disk.
    const int nSlash = strTarget.ReverseFind(L'\\');
    if (nSlash < 0) {
        return false;
    }
    const CStringW strFolder = strTarget.Left(nSlash + 1);
    wchar_t szTemp[MAX_PATH + 16] = {};
    // The folder path must be shorter than MAX_PATH - 14 characters for GetTempFileNameW; placing
    // the temporary file beside the target keeps the move on one volume.
    if (strFolder.GetLength() >= MAX_PATH - 14 ||
        ::GetTempFileNameW(strFolder, L"ini", 0, szTemp) == 0) {
        return false;
    }
    bool bWritten = false;
    {
        CFileHandle temp(::CreateFileW(szTemp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (temp.IsValid()) {
            // The temporary file is written, flushed and closed, and a failure in any of the three
            // leaves bWritten false.
            bWritten = WriteAll(temp.Get(), out) && ::FlushFileBuffers(temp.Get()) != FALSE;
            bWritten = temp.Close() && bWritten;
        }
    }
    // On failure the temporary file is removed and the old file stays as it was.
    if (!bWritten ||
        !::MoveFileExW(szTemp, strTarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(szTemp);
        return false;
    }
    // The moved file carries the temporary file's attributes, so the old file's hidden and system
    // flags are put back, along with archive.
    if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
        (dwAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        ::SetFileAttributesW(strTarget,
                             dwAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                             FILE_ATTRIBUTE_ARCHIVE));
    }
    return true;
}

bool BX_IniFileEx::SetString(const wchar_t* pszSection, const wchar_t* pszKey,
                             const wchar_t* pszValue)
{
    if (!IsValidSectionName(pszSection) || !IsValidKeyName(pszKey) || HasLineBreak(pszValue)) {
        return false;
    }
    CStringW strSection(pszSection);
    if (!StartsWith(strSection, L'[')) {
        strSection.Insert(0, L'[');
    }
    if (!EndsWith(strSection, L']')) {
        strSection += L']';
    }
    const CStringW strKey(pszKey != nullptr ? pszKey : L"");
    CStringW strValue(pszValue != nullptr ? pszValue : L"");
    // An empty key with a value makes a comment: the value note becomes the line "=;note", which
    // Parse stores as ";note". An empty key with an empty value gives the Blank line "=".
    if (strKey.IsEmpty() && !strValue.IsEmpty() && !StartsWith(strValue, L';')) {
        strValue.Insert(0, L';');
    }
    const CStringW strLine = strKey + L"=" + strValue;

    BX_IniItem* pSection = FindSection(strSection);
    // A missing section is appended after the last line of the list.
    if (pSection == nullptr) {
        pSection = new BX_IniItem;
        BX_IniItem* pLast = GetLastLine();
        pSection->Parse(nullptr, pLast, strSection, m_nKeyHashSize, false);
        BX_ASSERT(pSection->m_type == BX_IniItem::Section);
        AddSection(pSection);
        if (m_lpFirst == nullptr) {
            m_lpFirst = pSection;
        }
    }
    BX_IniItem* pItem = new BX_IniItem;
    // The line goes right after the section line, so new and replaced keys appear at the top of
    // their section; the first line with the same name is replaced.
    pItem->Parse(pSection, pSection, strLine, m_nKeyHashSize, false);
    return true;
}

bool BX_IniFileEx::SetInt(const wchar_t* pszSection, const wchar_t* pszKey, long nValue)
{
    // 24 characters hold any long in base 10, with sign and terminator.
    wchar_t szValue[24] = {};
    ::_ltow(nValue, szValue, 10);
    return SetString(pszSection, pszKey, szValue);
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace {

// The section text as the section map holds it: "[" and "]" added where missing.
CStringW Bracketed(const wchar_t* pszSection)
{
    CStringW strSection(pszSection);
    if (!StartsWith(strSection, L'[')) {
        strSection.Insert(0, L'[');
    }
    if (!EndsWith(strSection, L']')) {
        strSection += L']';
    }
    return strSection;
}

// An 8-bit argument in wide form; null stays null so that the wide form sees the same absence.
class CWideArg {
public:
    explicit CWideArg(const char* psz) : m_bNull(psz == nullptr), m_str(psz != nullptr ? psz : "")
    {
    }
    operator const wchar_t*() const { return m_bNull ? nullptr : m_str.GetString(); }

private:
    bool m_bNull;
    CStringW m_str;
};

}  // namespace

bool BX_IniFileEx::GetSectionNames(BX_StringArray& names) const
{
    // Returns false when there are no sections. Names are appended to what the array already
    // holds, with their brackets, in hash-table order, and each name appears once.
    if (m_lpFirst == nullptr || m_mapSections.GetSize() == 0) {
        return false;
    }
    POSITION pos = m_mapSections.GetStartPosition();
    while (pos != nullptr) {
        BX_IniKey key;
        BX_IniItem* pSection = nullptr;
        m_mapSections.GetNextAssoc(pos, key, pSection);
        BX_ASSERT(NULL != pSection);
        if (pSection == nullptr || key.m_nIndex != 1) {
            continue;
        }
        names.Add(pSection->m_strLine);
    }
    return true;
}

CStringW BX_IniFileEx::GetString(const wchar_t* pszSection, const wchar_t* pszKey,
                                 const wchar_t* pszDefault) const
{
    // The default is returned for a bad name, a missing section or a missing key. A null or empty
    // key never matches, since every mapped line has a name of at least one character.
    CStringW strResult(pszDefault != nullptr ? pszDefault : L"");
    if (!IsValidSectionName(pszSection) || !IsValidKeyName(pszKey)) {
        return strResult;
    }
    const BX_IniItem* pSection = FindSection(Bracketed(pszSection));
    if (pSection == nullptr) {
        return strResult;
    }
    const BX_IniItem* pKey = FindKeyLine(pSection, CStringW(pszKey != nullptr ? pszKey : L""));
    if (pKey != nullptr) {
        strResult = pKey->m_strValue;
    }
    return strResult;
}

bool BX_IniFileEx::GetString(const wchar_t* pszSection, const wchar_t* pszKey, CStringW& strValue,
                             const wchar_t* pszDefault) const
{
    strValue = GetString(pszSection, pszKey, pszDefault);
    // Returns true only when the result differs from the default, so a stored value equal to the
    // default also reports false.
    return strValue.Compare(pszDefault != nullptr ? pszDefault : L"") != 0;
}

int BX_IniFileEx::GetInt(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault) const
{
    // The text "error" marks a missing key, so a value stored as error also returns nDefault.
    // Other values go through _wtol, so 12abc gives 12 and abc gives 0.
    const CStringW strValue = GetString(pszSection, pszKey, L"error");
    if (strValue == L"error") {
        return nDefault;
    }
    return static_cast<int>(::_wtol(strValue));
}

bool BX_IniFileEx::GetSectionNames(BX_StringArrayA& names) const
{
    // Unlike the wide form, this one empties names first.
    names.RemoveAll();
    BX_StringArray wide;
    const bool bResult = GetSectionNames(wide);
    for (int i = 0; i < wide.GetSize(); ++i) {
        names.Add(CStringA(wide[i]));
    }
    return bResult;
}

bool BX_IniFileEx::GetString(const char* pszSection, const char* pszKey, CStringA& strValue,
                             const char* pszDefault) const
{
    CStringW strWide;
    const bool bResult =
        GetString(CWideArg(pszSection), CWideArg(pszKey), strWide, CWideArg(pszDefault));
    strValue = CStringA(strWide);
    return bResult;
}

int BX_IniFileEx::GetInt(const char* pszSection, const char* pszKey, int nDefault) const
{
    return GetInt(CWideArg(pszSection), CWideArg(pszKey), nDefault);
}

bool BX_IniFileEx::SetString(const char* pszSection, const char* pszKey, const char* pszValue)
{
    return SetString(CWideArg(pszSection), CWideArg(pszKey), CWideArg(pszValue));
}

bool BX_IniFileEx::SetInt(const char* pszSection, const char* pszKey, int nValue)
{
    return SetInt(CWideArg(pszSection), CWideArg(pszKey), static_cast<long>(nValue));
}
