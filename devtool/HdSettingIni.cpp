/*
 * Holds each device's settings in two owned lists of entries, cameras and decoders, read from the
 * ini document that the constructor loads. Load must come after construction and reads the
 * numbered sections of each kind. UpdateOrAdd changes or appends records and marks them dirty.
 * Save writes only the dirty entries into their own sections, then writes the document and clears
 * the marks only once that succeeded. A new entry starts with an empty key, so WriteEntry gives it
 * the first unused section number of its kind.
 */
#include "HdSettingIni.h"

#include <cstring>

#include "BX_StringArray.h"

namespace {

const char kCameraPrefix[] = "full hd 1080p-";
const char kDecoderPrefix[] = "MX7300Decoder";

// Any kind other than 0 gives the decoder prefix, the same split that List makes.
const char* PrefixOf(short kind)
{
    return kind == 0 ? kCameraPrefix : kDecoderPrefix;
}

// For example, SectionName(0, 3) gives "full hd 1080p-3".
CStringA SectionName(short kind, int n)
{
    CStringA strName;
    strName.Format("%s%d", PrefixOf(kind), n);
    return strName;
}

// Copies strText into a field of nSize bytes; the caller has checked that it fits.
void CopyField(char* pField, size_t nSize, const CStringA& strText)
{
    // The whole field is zeroed first, so the text is always NUL-terminated and no bytes of an
    // older value stay behind. At most nSize - 1 bytes are copied: 20 bytes into a 16-byte field
    // keep the first 15.
    std::memset(pField, 0, nSize);
    const size_t nLength = static_cast<size_t>(strText.GetLength());
    std::memcpy(pField, strText.GetString(), nLength < nSize ? nLength : nSize - 1);
}

// The field's text up to its NUL or its end, whichever comes first.
CStringA FieldText(const char* pField, size_t nSize)
{
    // The search is bounded by nSize, so a field with no NUL yields exactly nSize bytes and is
    // never read past its end.
    const void* pNul = std::memchr(pField, 0, nSize);
    const size_t nLength =
        pNul ? static_cast<size_t>(static_cast<const char*>(pNul) - pField) : nSize;
    return CStringA(pField, static_cast<int>(nLength));
}

CStringW ProgramFolder()
{
    CStringW strModule;
    // GetModuleFileNameW answers nSize when the path was cut off, so the buffer doubles from
    // MAX_PATH until the length comes back smaller; if it is still cut off at 32768, the path ends
    // up empty.
    for (DWORD nSize = MAX_PATH; nSize <= 32768; nSize *= 2) {
        wchar_t* pBuffer = strModule.GetBufferSetLength(static_cast<int>(nSize));
        const DWORD nLength = ::GetModuleFileNameW(nullptr, pBuffer, nSize);
        if (nLength == 0) {
            strModule.ReleaseBufferSetLength(0);
            break;
        }
        if (nLength < nSize) {
            strModule.ReleaseBufferSetLength(static_cast<int>(nLength));
            break;
        }
        strModule.ReleaseBufferSetLength(0);
    }
    // Keeps the path up to and including its last backslash; with no backslash, ReverseFind gives
    // -1 and the result is empty.
    return strModule.Left(strModule.ReverseFind(L'\\') + 1);
}

}  // namespace

DevSettingRecord MakeDefaultSettingRecord()
{
    DevSettingRecord record;
    // Zeroing the record leaves every text field empty and terminated.
    std::memset(&record, 0, sizeof(record));
    record.ServerPort = 7838;
    record.LocalPort = 0;
    record.BitRate = 1024;
    return record;
}

CHdSettingIni::CHdSettingIni(const char* pszPath) : m_ini(17, 17), m_bLoaded(false)
{
    m_strPath = pszPath != nullptr ? pszPath : "";
    // A path with ':' is taken as it stands; for example, ".\fullhdsetting.ini" becomes the
    // program folder followed by "fullhdsetting.ini".
    if (m_strPath.Find(L':') < 0) {
        m_strPath.Replace(L".\\", L"");
        m_strPath = ProgramFolder() + m_strPath;
    }
    // The lists stay empty here until Load runs.
    m_bLoaded = m_ini.LoadW(m_strPath, false);
}

CHdSettingIni::~CHdSettingIni()
{
    ClearLists();
}

void CHdSettingIni::ClearLists()
{
    for (int i = 0; i < m_cameras.GetSize(); ++i) {
        delete m_cameras[i];
    }
    for (int i = 0; i < m_decoders.GetSize(); ++i) {
        delete m_decoders[i];
    }
    m_cameras.RemoveAll();
    m_decoders.RemoveAll();
}

// The lists are cleared first, so a second Load replaces the entries instead of adding to them.
void CHdSettingIni::Load()
{
    ClearLists();
    LoadKind(0);
    LoadKind(1);
}

void CHdSettingIni::LoadKind(short kind)
{
    // The section lines as the file spells them, found without regard to case.
    BX_StringArrayA names;
    m_ini.GetSectionNames(names);
    BX_HashMap<CStringA, CStringA, BX_NoCaseTraitsA> sections(10);
    sections.InitHashTable(17);
    for (int i = 0; i < names.GetSize(); ++i) {
        // Each section line maps to itself under case-insensitive keys, so a lookup by a generated
        // name finds the file's own spelling.
        sections[names[i]] = names[i];
    }

    // Numbers are tried from 0 and stop at the first missing one, so a section after a gap is not
    // read.
    for (int n = 0;; ++n) {
        CStringA strBracketed;
        if (!sections.Lookup("[" + SectionName(kind, n) + "]", strBracketed)) {
            break;
        }
        Entry* pEntry = new Entry;
        pEntry->bDirty = false;
        DevSettingRecord& r = pEntry->record;
        r = MakeDefaultSettingRecord();
        // The key is the file's section name with its two brackets removed.
        CopyField(r.szKey, sizeof(r.szKey), strBracketed.Mid(1, strBracketed.GetLength() - 2));

        const char* pszSection = strBracketed;
        CStringA strValue;
        // With no DevName key, the bracketed section name is used as the default.
        m_ini.GetString(pszSection, "DevName", strValue, pszSection);
        CopyField(r.DevName, sizeof(r.DevName),
                  strValue.GetLength() <= 254 ? strValue : strBracketed.Left(254));
        m_ini.GetString(pszSection, "ServerIP", strValue, "");
        // A value too long for its field is read as empty. The file keeps its own value until this
        // record is written.
        CopyField(r.ServerIP, sizeof(r.ServerIP), strValue.GetLength() <= 15 ? strValue : "");
        m_ini.GetString(pszSection, "UserName", strValue, "");
        CopyField(r.UserName, sizeof(r.UserName), strValue.GetLength() < 32 ? strValue : "");
        m_ini.GetString(pszSection, "UserPwd", strValue, "");
        CopyField(r.UserPwd, sizeof(r.UserPwd), strValue.GetLength() < 32 ? strValue : "");
        r.ServerPort = static_cast<unsigned short>(
            m_ini.GetInt(pszSection, "ServerPort", kind == 0 ? 7838 : 8001));
        r.LocalPort = static_cast<unsigned short>(m_ini.GetInt(pszSection, "LocalPort", 0));
        r.BitRate = m_ini.GetInt(pszSection, "BitRate", 1024);
        // Entries are added in section-number order, so GetAt(kind, n) is section n for records
        // that were read.
        List(kind).Add(pEntry);
    }
}

bool CHdSettingIni::WriteEntry(short kind, Entry& entry)
{
    DevSettingRecord& r = entry.record;
    if (r.szKey[0] == '\0') {
        // A new record takes the first number of its kind that no section uses, so a section
        // past a gap in the numbering is never overwritten.
        int n = 0;
        // Counting from 0, the first number with no section becomes the new record's section.
        while (m_ini.FindSection(CStringW("[" + SectionName(kind, n) + "]")) != nullptr) {
            ++n;
        }
        CopyField(r.szKey, sizeof(r.szKey), SectionName(kind, n));
    }
    const CStringA strSection = FieldText(r.szKey, sizeof(r.szKey));
    // Each setter is called before the && test, so every key is still tried after an earlier one
    // fails.
    bool bOk = m_ini.SetString(strSection, "DevName", FieldText(r.DevName, sizeof(r.DevName)));
    bOk = m_ini.SetString(strSection, "ServerIP", FieldText(r.ServerIP, sizeof(r.ServerIP))) && bOk;
    bOk = m_ini.SetString(strSection, "UserName", FieldText(r.UserName, sizeof(r.UserName))) && bOk;
    bOk = m_ini.SetString(strSection, "UserPwd", FieldText(r.UserPwd, sizeof(r.UserPwd))) && bOk;
    bOk = m_ini.SetInt(strSection, "ServerPort", static_cast<int>(r.ServerPort)) && bOk;
    bOk = m_ini.SetInt(strSection, "LocalPort", static_cast<int>(r.LocalPort)) && bOk;
    // BitRate is written only for cameras.
    if (kind == 0) {
        bOk = m_ini.SetInt(strSection, "BitRate", r.BitRate) && bOk;
    }
    return bOk;
}

bool CHdSettingIni::Save()
{
    // Starting from m_bLoaded means a document that failed to load is never saved, although its
    // dirty entries are still written into it.
    bool bOk = m_bLoaded;
    for (short kind = 0; kind < 2; ++kind) {
        EntryList& list = List(kind);
        for (int i = 0; i < list.GetSize(); ++i) {
            if (list[i]->bDirty) {
                bOk = WriteEntry(kind, *list[i]) && bOk;
            }
        }
    }
    // Because of the short-circuit, the file is not written when any entry failed.
    if (!bOk || !m_ini.Save()) {
        return false;
    }
    // The marks are cleared only after a successful write, so a failed Save leaves the entries to
    // be tried again.
    for (short kind = 0; kind < 2; ++kind) {
        EntryList& list = List(kind);
        for (int i = 0; i < list.GetSize(); ++i) {
            list[i]->bDirty = false;
        }
    }
    return true;
}

bool CHdSettingIni::FindByName(const char* pszName, short kind, DevSettingRecord* pOut) const
{
    if (pszName == nullptr) {
        return false;
    }
    const EntryList& list = List(kind);
    for (int i = 0; i < list.GetSize(); ++i) {
        const DevSettingRecord& r = list[i]->record;
        // The name comparison is exact and case-sensitive, and the first match wins.
        if (FieldText(r.DevName, sizeof(r.DevName)) == pszName) {
            if (pOut != nullptr) {
                *pOut = r;
            }
            return true;
        }
    }
    return false;
}

void CHdSettingIni::UpdateOrAdd(const char* pszName, short kind, const DevSettingRecord* pRecord)
{
    if (pszName == nullptr || pRecord == nullptr) {
        return;
    }
    EntryList& list = List(kind);
    for (int i = 0; i < list.GetSize(); ++i) {
        DevSettingRecord& r = list[i]->record;
        if (FieldText(r.DevName, sizeof(r.DevName)) == pszName) {
            // The record keeps the section it was read from, whatever key text the copy holds.
            char szKey[sizeof(r.szKey)];
            std::memcpy(szKey, r.szKey, sizeof(szKey));
            r = *pRecord;
            std::memcpy(r.szKey, szKey, sizeof(szKey));
            list[i]->bDirty = true;
            return;
        }
    }
    Entry* pEntry = new Entry;
    pEntry->record = *pRecord;
    // A cleared key makes WriteEntry choose a free section, so the key text in pRecord cannot send
    // the write into another section.
    std::memset(pEntry->record.szKey, 0, sizeof(pEntry->record.szKey));
    pEntry->bDirty = true;
    list.Add(pEntry);
}

const DevSettingRecord* CHdSettingIni::GetAt(short kind, int nIndex) const
{
    const EntryList& list = List(kind);
    return nIndex >= 0 && nIndex < list.GetSize() ? &list[nIndex]->record : nullptr;
}
