/*
 * Reads and writes language.ini, which sits in the program's folder or in a folder the caller
 * gives, to tell which language section is current and where its resource library lies. Load runs
 * once per object. It lists the file's section names without brackets, then looks up the
 * [language] type value among them to get the current index. The index-based getters and
 * SetCurrent accept only indices from 1 to the section count minus one, and only after a
 * successful load. GetSectionNames, GetSectionLines and GetString all read through ReadGrowing, so
 * values up to the size cap come back whole.
 */
#include "LanguageIni.h"

#include <cwchar>
#include <vector>

namespace {

// Section holding the type key; the key's value names the current language section.
const wchar_t kLanguageSection[] = L"language";
const wchar_t kTypeKey[] = L"type";
// The value of this key goes between the program folder and the library name in ReadResDllPath,
// and ReadSectionKeys leaves this key out.
const wchar_t kResDllPathKey[] = L"resdllpath";

// The profile functions cut what does not fit and tell so only by the length they return:
// start with a path-sized buffer and double it while the answer fills it.
const DWORD kFirstBufferSize = 260;
// Cap on the buffer size, in characters: once the buffer reaches 1 << 24, the loop returns
// whatever was read, cut or not.
const DWORD kLargestBufferSize = 1u << 24;

// Calls read(buffer, size) with growing buffers; nTruncated(size) is the return value that means
// "cut". The buffer is returned NUL-padded to its full size.
template <class Read>
std::vector<wchar_t> ReadGrowing(Read read, DWORD nCutMargin)
{
    DWORD nSize = kFirstBufferSize;
    for (;;) {
        std::vector<wchar_t> buffer(nSize, L'\0');
        const DWORD nCopied = read(buffer.data(), nSize);
        // Example for GetString (margin 1) at size 260: a cut read returns 259, and 259 + 1 is not
        // below 260, so the size doubles to 520. A 100-character value returns 100 and stops the
        // loop. A value exactly one short of the buffer also looks cut and only costs one more
        // round.
        if (nCopied + nCutMargin < nSize || nSize >= kLargestBufferSize) {
            return buffer;
        }
        nSize *= 2;
    }
}

// The section name without leading "[" characters and without a trailing run of "]".
CStringW BareSection(const CStringW& strSection)
{
    CStringW strBare(strSection);
    // TrimLeft removes every leading '[', so "[[de]]" becomes "de".
    strBare.TrimLeft(L'[');
    strBare.TrimRight(L']');
    return strBare;
}

// Returns the executable's folder without the trailing backslash, or empty when the name cannot be
// read or has no backslash. The buffer grows from MAX_PATH while the name fills it.
CStringW ModuleFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD nLength =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (nLength == 0) {
            return CStringW();
        }
        // A length below the buffer size means the whole name fit; a length equal to it means the
        // name was cut.
        if (nLength < buffer.size()) {
            CStringW strPath(buffer.data(), static_cast<int>(nLength));
            const int nSlash = strPath.ReverseFind(L'\\');
            return nSlash >= 0 ? strPath.Left(nSlash) : CStringW();
        }
        // Gives up once the buffer has reached 32768 characters.
        if (buffer.size() >= 32768) {
            return CStringW();
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

// The folder is taken from the executable's path during Load.
CLanguageIni::CLanguageIni(const CStringW& strLibraryName)
    : m_nState(StateReady), m_nCurrent(-1), m_bLoaded(false)
{
    Init(strLibraryName);
}

// Uses the caller's folder instead; trimming trailing backslashes lets GetIniPath add exactly one.
CLanguageIni::CLanguageIni(const CStringW& strLibraryName, const CStringW& strProgramFolder)
    : m_nState(StateReady), m_strModuleDir(strProgramFolder), m_nCurrent(-1), m_bLoaded(false)
{
    m_strModuleDir.TrimRight(L'\\');
    Init(strLibraryName);
}

CLanguageIni::~CLanguageIni() = default;

void CLanguageIni::Init(const CStringW& strLibraryName)
{
    // Set before Load, which may overwrite it with StateNoIniPath.
    m_nState = strLibraryName.IsEmpty() ? StateNoLibraryName : StateReady;
    if (Load()) {
        // When Load fails, the library name stays empty.
        m_strLibName = strLibraryName;
    }
}

CStringW CLanguageIni::GetIniPath() const
{
    if (m_strModuleDir.IsEmpty()) {
        return CStringW();
    }
    return m_strModuleDir + L"\\" + L"language.ini";
}

bool CLanguageIni::Load()
{
    // A second call keeps the first result: the folder, sections and current index are not read
    // again.
    if (m_bLoaded) {
        return true;
    }
    if (m_strModuleDir.IsEmpty()) {
        m_strModuleDir = ModuleFolder();
    }
    m_strIniPath = GetIniPath();
    if (m_strIniPath.IsEmpty()) {
        m_nState = StateNoIniPath;
        return false;
    }

    BX_StringArray arrNames;
    GetSectionNames(arrNames);
    // The list is emptied before refilling, so repeated filling cannot duplicate names; it holds
    // only bare names.
    m_arrSections.SetSize(0);
    for (int i = 0; i < arrNames.GetSize(); ++i) {
        m_arrSections.Add(BareSection(arrNames[i]));
    }

    CStringW strType;
    GetString(kLanguageSection, kTypeKey, strType, CStringW());
    // m_nCurrent is whatever position FindNoCase reports. The getters below treat any value
    // outside 1 to count - 1 as no usable selection.
    m_nCurrent = m_arrSections.FindNoCase(strType, 0);
    m_bLoaded = true;
    return true;
}

int CLanguageIni::GetState() const
{
    // A missing ini path outranks the stored state.
    return m_strIniPath.IsEmpty() ? StateNoIniPath : m_nState;
}

int CLanguageIni::GetCurrentIndex() const
{
    return m_bLoaded ? m_nCurrent : -1;
}

bool CLanguageIni::GetResDllPath(int nIndex, CStringW& strOut)
{
    // Index 0 is refused, as are out-of-range indices and calls made before a load.
    if (!m_bLoaded || nIndex <= 0 || nIndex >= m_arrSections.GetSize()) {
        return false;
    }
    return ReadResDllPath(m_arrSections[nIndex], strOut);
}

bool CLanguageIni::GetCurrentResDllPath(CStringW& strOut)
{
    return GetResDllPath(m_nCurrent, strOut);
}

bool CLanguageIni::ReadResDllPath(const CStringW& strSection, CStringW& strOut)
{
    if (strSection.IsEmpty()) {
        return false;
    }
    CStringW strRelative;
    GetString(strSection, kResDllPathKey, strRelative, CStringW());
    strOut += m_strModuleDir;
    strOut += strRelative;
    strOut += m_strLibName;
    return true;
}

bool CLanguageIni::GetSectionKeys(int nIndex, BX_StringArray& arrOut)
{
    if (!m_bLoaded || nIndex <= 0 || nIndex >= m_arrSections.GetSize()) {
        return false;
    }
    return ReadSectionKeys(m_arrSections[nIndex], arrOut);
}

bool CLanguageIni::GetCurrentKeys(BX_StringArray& arrOut)
{
    return GetSectionKeys(m_nCurrent, arrOut);
}

// Returns the values of the section's keys, not the key names, leaving out resdllpath;
// BuildLanguageMenu shows these values as menu items.
bool CLanguageIni::ReadSectionKeys(const CStringW& strSection, BX_StringArray& arrOut)
{
    if (strSection.IsEmpty()) {
        return false;
    }
    // Fills in the path if it is still empty at this point.
    if (m_strIniPath.IsEmpty()) {
        m_strIniPath = GetIniPath();
    }
    arrOut.SetSize(0);
    BX_StringArray arrKeys;
    GetSectionLines(strSection, arrKeys);
    for (int i = 0; i < arrKeys.GetSize(); ++i) {
        // The profile functions match names without regard to case, so "ResDllPath" is the path.
        if (arrKeys[i].CompareNoCase(kResDllPathKey) == 0) {
            continue;
        }
        CStringW strValue;
        GetString(strSection, arrKeys[i], strValue, CStringW());
        arrOut.Add(strValue);
    }
    return true;
}

bool CLanguageIni::SetCurrent(int nIndex)
{
    if (!m_bLoaded || nIndex < 1 || nIndex >= m_arrSections.GetSize()) {
        return false;
    }
    // The index changes only after the file write succeeds, so the object and the file agree.
    if (!WriteString(kLanguageSection, kTypeKey, m_arrSections[nIndex])) {
        return false;
    }
    m_nCurrent = nIndex;
    return true;
}

bool CLanguageIni::GetCurrentName(CStringW& strOut) const
{
    if (!m_bLoaded || m_nCurrent <= 0 || m_nCurrent >= m_arrSections.GetSize()) {
        return false;
    }
    strOut = m_arrSections[m_nCurrent];
    return true;
}

bool CLanguageIni::GetSectionNames(BX_StringArray& arrOut)
{
    const CStringW strPath(m_strIniPath);
    // Cut lists end in size - 2 characters.
    const std::vector<wchar_t> buffer = ReadGrowing(
        [&strPath](wchar_t* p, DWORD n) { return ::GetPrivateProfileSectionNamesW(p, n, strPath); },
        2);
    // The list holds NUL-separated names and ends with an empty one. With no sections, the first
    // name is empty, so one empty entry is added before the loop stops.
    const wchar_t* p = buffer.data();
    const wchar_t* const pEnd = p + buffer.size();
    while (p < pEnd) {
        // wcsnlen is bounded by the buffer end, so a list that fills the capped buffer is never
        // read past it.
        const size_t nLength = ::wcsnlen(p, static_cast<size_t>(pEnd - p));
        arrOut.Add(CStringW(p, static_cast<int>(nLength)));
        p += nLength + 1;
        if (p >= pEnd || *p == L'\0') {
            break;
        }
    }
    return true;
}

bool CLanguageIni::GetSectionLines(const CStringW& strSection, BX_StringArray& arrOut)
{
    const CStringW strPath(m_strIniPath);
    const std::vector<wchar_t> buffer = ReadGrowing(
        [&strPath, &strSection](wchar_t* p, DWORD n) {
            return ::GetPrivateProfileSectionW(strSection, p, n, strPath);
        },
        2);
    const wchar_t* p = buffer.data();
    const wchar_t* const pEnd = p + buffer.size();
    while (p < pEnd) {
        const size_t nLength = ::wcsnlen(p, static_cast<size_t>(pEnd - p));
        const CStringW strLine(p, static_cast<int>(nLength));
        const int nEqual = strLine.Find(L'=');
        // Lines come as key=value; a line without '=', including the empty string that ends the
        // list, stops the parse.
        if (nEqual < 0) {
            break;
        }
        arrOut.Add(strLine.Left(nEqual));
        p += nLength + 1;
    }
    return true;
}

bool CLanguageIni::GetString(const CStringW& strSection, const CStringW& strKey, CStringW& strOut,
                             const CStringW& strDefault)
{
    // Sections go through BareSection here, so "[de]" and "de" read the same section.
    const CStringW strBare = BareSection(strSection);
    const CStringW strPath(m_strIniPath);
    // A cut string ends in size - 1 characters.
    const std::vector<wchar_t> buffer = ReadGrowing(
        [&](wchar_t* p, DWORD n) {
            return ::GetPrivateProfileStringW(strBare, strKey, strDefault, p, n, strPath);
        },
        1);
    // Copies up to the first NUL of the padded buffer.
    strOut = buffer.data();
    return true;
}

bool CLanguageIni::WriteString(const CStringW& strSection, const CStringW& strKey,
                               const CStringW& strValue)
{
    const CStringW strBare = BareSection(strSection);
    // Writes under the bare name, the form Load stores, so SetCurrent's value matches what a later
    // Load looks up.
    return ::WritePrivateProfileStringW(strBare, strKey, strValue, m_strIniPath) != FALSE;
}
