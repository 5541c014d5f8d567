/*
 * Holds the decisions behind the dialog: checking and copying the library's device records into an
 * owning map keyed by MAC text, turning a device into display strings, and checking the edited
 * fields. The path runs TakeDeviceList (ReadStatusRecord, store lookup, CDeviceMap::Add), then
 * MakeDeviceView for display, then ApplyDevice, which builds a plan with BuildApplyPlan, saves it
 * to the store, and only then asks the device for a new address through the function passed in.
 * Fixed char fields are always read up to their NUL or end, and always written NUL-terminated.
 * Result codes are turned into user texts in the resource's language.
 */
#include "CamtunerLogic.h"

#include "CamtunerResources.h"

#include <cstring>
#include <cwchar>

namespace {

// True when a NUL lies inside the array, so later strlen or string reads stay within it.
bool IsTerminated(const char* pField, size_t nSize)
{
    return std::memchr(pField, 0, nSize) != nullptr;
}

bool IsHex(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// "hh-hh-hh-hh-hh-hh" or with ':', one separator throughout.
bool IsMacText(const char* psz)
{
    // 17 = six hex pairs plus five separators.
    if (std::strlen(psz) != 17) {
        return false;
    }
    // The separator is taken from position 2 and then required at 5, 8, 11 and 14, so mixing '-'
    // and ':' fails.
    const char chSep = psz[2];
    if (chSep != '-' && chSep != ':') {
        return false;
    }
    for (int i = 0; i < 17; ++i) {
        // i % 3 == 2 picks the separator positions; the rest must be hex of either case:
        // "00:1a:2B:3c:4D:5e" passes.
        if (i % 3 == 2 ? psz[i] != chSep : !IsHex(psz[i])) {
            return false;
        }
    }
    return true;
}

// A fixed field's text up to its NUL or its end, from the ANSI code page.
CStringW FieldTextW(const char* pField, size_t nSize)
{
    // The field may fill its whole array without a NUL; the length is then the full size.
    const void* pNul = std::memchr(pField, 0, nSize);
    const size_t nLength =
        pNul ? static_cast<size_t>(static_cast<const char*>(pNul) - pField) : nSize;
    return CStringW(pField, static_cast<int>(nLength));
}

CStringW Decimal(unsigned int n)
{
    CStringW str;
    str.Format(L"%u", n);
    return str;
}

void CopyText(char* pField, size_t nSize, const CStringA& strText)
{
    // Zeroing first leaves no trace of the old value after the new text.
    std::memset(pField, 0, nSize);
    const size_t nLength = static_cast<size_t>(strText.GetLength());
    // At most nSize - 1 bytes are copied, so the last byte stays NUL: 40 characters into a 32-byte
    // field keep 31. nSize must be at least 1.
    std::memcpy(pField, strText.GetString(), nLength < nSize ? nLength : nSize - 1);
}

// A whole decimal number without sign (blanks around it allowed) up to nMax.
bool ParseWhole(const CStringW& strText, unsigned long nMax, unsigned long& nValue)
{
    CStringW str(strText);
    str.Trim();
    // Capping at 10 digits keeps n below 10^10, inside unsigned long long, so the loop cannot
    // overflow before the nMax check.
    if (str.IsEmpty() || str.GetLength() > 10) {
        return false;
    }
    unsigned long long n = 0;
    for (int i = 0; i < str.GetLength(); ++i) {
        // Signs and inner blanks fail: "+5" and "6 5" are rejected, while " 65 " passes after
        // Trim.
        if (str[i] < L'0' || str[i] > L'9') {
            return false;
        }
        n = n * 10 + static_cast<unsigned>(str[i] - L'0');
    }
    // "65536" with nMax 65535 fails here.
    if (n > nMax) {
        return false;
    }
    nValue = static_cast<unsigned long>(n);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Device map

UINT BX_MacTraits::Hash(const CStringA& sKey)
{
    UINT nHash = 0;
    for (const char* p = sKey.GetString(); *p != '\0'; ++p) {
        // Multiplies by 33 and adds each byte, wrapping modulo 2^32; it is case-sensitive, as
        // Equal is, so "aa-..." and "AA-..." are different keys.
        nHash = nHash * 33 + static_cast<unsigned char>(*p);
    }
    return nHash;
}

bool BX_MacTraits::Equal(const CStringA& a, const CStringA& b)
{
    return std::strcmp(a.GetString(), b.GetString()) == 0;
}

CDeviceMap::CDeviceMap() : m_map(10)
{
    // The table gets 17 buckets before anything is inserted.
    m_map.InitHashTable(17);
}

CDeviceMap::~CDeviceMap()
{
    Clear();
}

void CDeviceMap::Clear()
{
    // The map owns its items: each is deleted before the entries are removed; this runs in the
    // destructor and before every search.
    POSITION pos = m_map.GetStartPosition();
    while (pos != nullptr) {
        CStringA strMac;
        DevListItem* pItem = nullptr;
        m_map.GetNextAssoc(pos, strMac, pItem);
        delete pItem;
    }
    m_map.RemoveAll();
}

UINT DeviceHashSize(size_t nDevices)
{
    // The smallest prime that gives every device a bucket of its own on average; never below
    // the default 17, so small searches keep the table they always had.
    UINT n =
        nDevices < 17 ? 17 : static_cast<UINT>(nDevices < 0x7FFFFFF0u ? nDevices : 0x7FFFFFF0u);
    // Trial division by odd d while d <= n / d (the square-root bound without overflowing d * d);
    // even n fail at once. Example: 20 (even), 21 = 3 * 7, 22, then 23 is returned. The start is
    // capped so the search stays inside UINT.
    for (;; ++n) {
        bool bPrime = n % 2 != 0;
        for (UINT d = 3; bPrime && d <= n / d; d += 2) {
            bPrime = n % d != 0;
        }
        if (bPrime) {
            return n;
        }
    }
}

void CDeviceMap::Reserve(size_t nDevices)
{
    // Only an empty map is resized; TakeDeviceList calls this right after Clear.
    if (m_map.GetCount() == 0) {
        m_map.InitHashTable(DeviceHashSize(nDevices));
    }
}

void CDeviceMap::Add(DevListItem* pItem)
{
    const CStringA strMac(pItem->szMac);
    DevListItem* pOld = nullptr;
    // A later record with the same MAC replaces the earlier one, whose item is deleted; re-adding
    // the same pointer keeps it alive.
    if (m_map.Lookup(strMac, pOld) && pOld != pItem) {
        delete pOld;
    }
    m_map[strMac] = pItem;
}

DevListItem* CDeviceMap::Lookup(const char* pszMac) const
{
    DevListItem* pItem = nullptr;
    // A null MAC gives null rather than a lookup.
    if (pszMac == nullptr || !m_map.Lookup(CStringA(pszMac), pItem)) {
        return nullptr;
    }
    return pItem;
}

void CDeviceMap::GetMacs(int nType, BX_StringArrayA& macs) const
{
    // The output is cleared first, and null items are skipped.
    macs.RemoveAll();
    POSITION pos = m_map.GetStartPosition();
    while (pos != nullptr) {
        CStringA strMac;
        DevListItem* pItem = nullptr;
        m_map.GetNextAssoc(pos, strMac, pItem);
        if (pItem != nullptr && pItem->status.nType == nType) {
            macs.Add(strMac);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Records

bool ReadStatusRecord(const DevStatusInfo& raw, DevStatusInfo& out)
{
    // Only types 1 and 2 are accepted; TakeDeviceList counts the rest as skipped.
    if (raw.nType != 1 && raw.nType != 2) {
        return false;
    }
    // Termination is checked before IsMacText calls strlen on the MAC.
    if (!IsTerminated(raw.szMac, sizeof(raw.szMac)) || !IsTerminated(raw.szIP, sizeof(raw.szIP)) ||
        !IsTerminated(raw.szMask, sizeof(raw.szMask)) ||
        !IsTerminated(raw.szGateway, sizeof(raw.szGateway))) {
        return false;
    }
    if (!IsMacText(raw.szMac)) {
        return false;
    }
    // out is written only when the record is accepted.
    out = raw;
    return true;
}

int TakeDeviceList(const DevStatusList* pList, const CHdSettingIni& store, CDeviceMap& map)
{
    // Clearing happens even for a null or empty list, so the previous search's items are always
    // gone.
    map.Clear();
    if (pList == nullptr || pList->pBegin == nullptr || pList->pEnd < pList->pBegin) {
        return 0;
    }
    // Only whole entries are read: an end that lies inside an entry never stops a walk that
    // waits for equality, so the count is taken from the byte distance.
    const UINT_PTR nBytes =
        reinterpret_cast<UINT_PTR>(pList->pEnd) - reinterpret_cast<UINT_PTR>(pList->pBegin);
    // On 32-bit, 14 bytes between begin and end hold 3 whole pointers and 2 stray bytes, so 3
    // entries are read.
    const size_t nEntries = static_cast<size_t>(nBytes / sizeof(DevStatusInfo*));
    map.Reserve(nEntries);
    int nSkipped = 0;
    for (size_t i = 0; i < nEntries; ++i) {
        const DevStatusInfo* pRecord = pList->pBegin[i];
        // Null entries are skipped without being counted.
        if (pRecord == nullptr) {
            continue;
        }
        DevStatusInfo status;
        if (!ReadStatusRecord(*pRecord, status)) {
            ++nSkipped;
            continue;
        }
        DevListItem* pItem = new DevListItem;
        // Zeroing the whole item gives every field not set below a known value.
        std::memset(pItem, 0, sizeof(*pItem));
        std::memcpy(pItem->szMac, status.szMac, sizeof(pItem->szMac));
        pItem->status = status;
        pItem->changed = false;
        pItem->setting = MakeDefaultSettingRecord();
        // The type is mapped to the store's index (1 to 0, 2 to 1); found records whether the
        // store had an entry, and MakeDeviceView shows credentials only then.
        pItem->found =
            store.FindByName(pItem->szMac, static_cast<short>(status.nType - 1), &pItem->setting);
        map.Add(pItem);
    }
    return nSkipped;
}

// ---------------------------------------------------------------------------------------------
// Showing and applying

DeviceView MakeDeviceView(const DevListItem& item)
{
    // Combines the device's reported record (MAC, IP, mask, port, gateway) with its stored
    // settings (local port, bit rate, credentials).
    DeviceView view;
    view.strMac = item.status.szMac;
    view.strIP = item.status.szIP;
    view.strMask = item.status.szMask;
    view.strPort = Decimal(item.status.nPort);
    view.strGateway = item.status.szGateway;
    view.strLocalPort = Decimal(item.setting.LocalPort);
    CStringW strBitRate;
    // Signed %d; ShowDevice matches this text exactly against the combo's entries.
    strBitRate.Format(L"%d", item.setting.BitRate);
    view.strBitRate = strBitRate;
    if (item.found) {
        view.strUserName = FieldTextW(item.setting.UserName, sizeof(item.setting.UserName));
        view.strPassword = FieldTextW(item.setting.UserPwd, sizeof(item.setting.UserPwd));
    }
    return view;
}

bool ParseDottedQuad(const wchar_t* pszText, CStringA& strCanonical)
{
    if (pszText == nullptr) {
        return false;
    }
    // The loop runs one step past the end with a sentinel '.' that closes the last part.
    CStringW str(pszText);
    str.Trim();
    unsigned int parts[4] = {};
    int nPart = 0;
    int nDigits = 0;
    for (int i = 0; i <= str.GetLength(); ++i) {
        const wchar_t ch = i < str.GetLength() ? str[i] : L'.';
        if (ch >= L'0' && ch <= L'9') {
            // More than three digits fail at once, so a part never exceeds 999 before the 255
            // check at its dot.
            if (++nDigits > 3) {
                return false;
            }
            parts[nPart] = parts[nPart] * 10 + static_cast<unsigned>(ch - L'0');
        } else if (ch == L'.') {
            // An empty part fails, as in "1..2.3" or a leading or trailing dot; nPart > 3 keeps
            // parts[] in range.
            if (nDigits == 0 || parts[nPart] > 255 || nPart > 3) {
                return false;
            }
            ++nPart;
            nDigits = 0;
            // Text after the fourth part fails: "1.2.3.4.5" stops here.
            if (nPart == 4 && i < str.GetLength()) {
                return false;
            }
        } else {
            return false;
        }
    }
    if (nPart != 4) {
        return false;
    }
    strCanonical.Format("%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return true;
}

bool ToAnsiExact(const CStringW& strText, int nMaxBytes, CStringA& strOut)
{
    strOut.Empty();
    // Empty text is accepted as empty output, so a blank user name or password is allowed.
    if (strText.IsEmpty()) {
        return true;
    }
    BOOL bUsedDefault = FALSE;
    // The first call only measures; WC_NO_BEST_FIT_CHARS turns look-alike substitutions into
    // default characters, which the check below rejects.
    const int nBytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, strText,
                                             strText.GetLength(), nullptr, 0, nullptr, nullptr);
    // The limit counts bytes, so a double-byte character uses two of the 31.
    if (nBytes <= 0 || nBytes > nMaxBytes) {
        return false;
    }
    char* pBuffer = strOut.GetBufferSetLength(nBytes);
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, strText, strText.GetLength(), pBuffer,
                          nBytes, nullptr, &bUsedDefault);
    strOut.ReleaseBufferSetLength(nBytes);
    // The way back must give the same text: no character was replaced or approximated.
    if (bUsedDefault || CStringW(strOut) != strText || strOut.Find('\0') >= 0) {
        strOut.Empty();
        return false;
    }
    return true;
}

FieldError BuildApplyPlan(const DevListItem& item, const DeviceFields& fields, ApplyPlan& plan)
{
    // The plan starts as a copy of the item, and the item is never touched here; the caller uses
    // the plan only on FieldOk.
    plan.setting = item.setting;
    plan.status = item.status;
    plan.bChanged = false;

    CStringA strGateway;
    // Fields are checked in the order gateway, IP, port, user name, password, bit rate, and the
    // first failure is reported: with both IP and gateway bad, the gateway is named.
    if (!ParseDottedQuad(fields.strGateway, strGateway)) {
        return FieldGateway;
    }
    CStringA strIP;
    if (!ParseDottedQuad(fields.strIP, strIP) || strIP == "0.0.0.0" || strIP == "255.255.255.255") {
        return FieldIP;
    }
    unsigned long nPort = 0;
    if (!ParseWhole(fields.strPort, 65535, nPort)) {
        return FieldPort;
    }
    CStringA strUserName;
    if (!ToAnsiExact(fields.strUserName, 31, strUserName)) {
        return FieldUserName;
    }
    CStringA strPassword;
    if (!ToAnsiExact(fields.strPassword, 31, strPassword)) {
        return FieldPassword;
    }
    // An empty bit rate (no combo selection) keeps the stored one; zero is rejected.
    int nBitRate = item.setting.BitRate;
    if (!fields.strBitRate.IsEmpty()) {
        unsigned long nValue = 0;
        if (!ParseWhole(fields.strBitRate, 0x7FFFFFFF, nValue) || nValue == 0) {
            return FieldBitRate;
        }
        nBitRate = static_cast<int>(nValue);
    }

    DevSettingRecord& r = plan.setting;
    CopyText(r.DevName, sizeof(r.DevName), CStringA(item.szMac));
    // Only gateway, IP and port changes set bChanged and go into the status record sent to the
    // device; user name, password and bit rate go to the file only.
    if (strGateway != plan.status.szGateway) {
        plan.bChanged = true;
        CopyText(plan.status.szGateway, sizeof(plan.status.szGateway), strGateway);
    }
    // ServerIP always takes the edited IP, changed or not.
    CopyText(r.ServerIP, sizeof(r.ServerIP), strIP);
    if (strIP != plan.status.szIP) {
        plan.bChanged = true;
        CopyText(plan.status.szIP, sizeof(plan.status.szIP), strIP);
    }
    // ParseWhole capped nPort at 65535, so it fits unsigned short.
    r.ServerPort = static_cast<unsigned short>(nPort);
    if (r.ServerPort != plan.status.nPort) {
        plan.bChanged = true;
        plan.status.nPort = r.ServerPort;
    }
    CopyText(r.UserName, sizeof(r.UserName), strUserName);
    CopyText(r.UserPwd, sizeof(r.UserPwd), strPassword);
    r.BitRate = nBitRate;
    return FieldOk;
}

ApplyResult ApplyDevice(DevListItem& item, const DeviceFields& fields, CHdSettingIni& store,
                        ModifyNetAddrFn pfnModify)
{
    // The outcome stays ApplyBadField when validation fails; field names the failing edit.
    ApplyResult result = {ApplyBadField, FieldOk};
    ApplyPlan plan;
    result.field = BuildApplyPlan(item, fields, plan);
    if (result.field != FieldOk) {
        return result;
    }
    // The file is written before the device is contacted; if saving fails, the item and the device
    // are both left as they were.
    store.UpdateOrAdd(item.szMac, static_cast<short>(item.status.nType - 1), &plan.setting);
    if (!store.Save()) {
        result.outcome = ApplySaveFailed;
        return result;
    }
    // The item takes the new settings only after a successful save.
    item.setting = plan.setting;
    item.found = true;
    item.changed = plan.bChanged;
    if (!plan.bChanged) {
        result.outcome = ApplySaved;
        return result;
    }
    // The library gets its own copy: what it does to the record cannot reach the item.
    DevStatusInfo sent = plan.status;
    // A null pfnModify counts as a refusal.
    if (pfnModify != nullptr && pfnModify(&sent)) {
        item.status = plan.status;
        result.outcome = ApplyChanged;
        return result;
    }
    // Refused: the device keeps its address, so the file must hold that one too, not the one
    // asked for; whatever reads the file would otherwise reach for an address nobody has.
    CopyText(plan.setting.ServerIP, sizeof(plan.setting.ServerIP), CStringA(item.status.szIP));
    // The port is reverted too, then saved again; if this second save fails, the result is
    // ApplySaveFailed even though the first save succeeded. item.status stays unchanged.
    plan.setting.ServerPort = item.status.nPort;
    store.UpdateOrAdd(item.szMac, static_cast<short>(item.status.nType - 1), &plan.setting);
    item.setting = plan.setting;
    result.outcome = store.Save() ? ApplyChangeRefused : ApplySaveFailed;
    return result;
}

namespace {

// The tool's texts, one row per CamtunerText, columns zh-CN, en-US, zh-TW. The tool's interface
// is Chinese: its own string table says zh-CN, so the first column is what shows.
const WinKit::BuiltinText kTexts[kCamtunerTextCount] = {
    {{L"配置成功", L"Settings saved.", L"配置成功"}},
    {{L"配置INI成功,修改设备IP网关成功",
      L"Settings saved; the device's IP address and gateway were changed.",
      L"配置INI成功,修改設備IP閘道成功"}},
    {{L"配置INI成功,修改设备IP网关失败",
      L"Settings saved; the device's IP address and gateway could not be changed.",
      L"配置INI成功,修改設備IP閘道失敗"}},
    {{L"配置INI失败,设备未修改",
      L"The settings file could not be written; the device was not changed.",
      L"配置INI失敗,設備未修改"}},
    {{L"设备IP无效: 请输入四段0-255的数字,不能是0.0.0.0或255.255.255.255",
      L"Invalid device IP: enter four numbers 0-255, not 0.0.0.0 or 255.255.255.255",
      L"設備IP無效: 請輸入四段0-255的數字,不能是0.0.0.0或255.255.255.255"}},
    {{L"设备网关无效: 请输入四段0-255的数字", L"Invalid device gateway: enter four numbers 0-255",
      L"設備閘道無效: 請輸入四段0-255的數字"}},
    {{L"设备端口无效: 请输入0-65535的整数", L"Invalid device port: enter a whole number 0-65535",
      L"設備連接埠無效: 請輸入0-65535的整數"}},
    {{L"用户名无效: 最多31字节,且只能含有本机代码页的字符",
      L"Invalid user name: at most 31 bytes, only characters of this computer's code page",
      L"使用者名稱無效: 最多31位元組,且只能含有本機代碼頁的字元"}},
    {{L"密码无效: 最多31字节,且只能含有本机代码页的字符",
      L"Invalid password: at most 31 bytes, only characters of this computer's code page",
      L"密碼無效: 最多31位元組,且只能含有本機代碼頁的字元"}},
    {{L"码率无效", L"Invalid bit rate", L"碼率無效"}},
    {{L"搜索失败", L"The search failed", L"搜尋失敗"}},
    {{L"搜索完毕", L"Search finished", L"搜尋完畢"}},
    {{L",%d条无效的设备记录已跳过", L", %d invalid device records skipped",
      L",%d條無效的設備記錄已跳過"}},
};

}  // namespace

const wchar_t* CamtunerTextIn(CamtunerText nText, WinKit::TextLanguage language)
{
    // An out-of-range index gives an empty text, not an out-of-bounds read.
    if (nText < 0 || nText >= kCamtunerTextCount) {
        return L"";
    }
    return WinKit::TextIn(kTexts[nText], language);
}

WinKit::TextLanguage CamtunerTextLanguage()
{
    // The language comes from the IDS_ABOUTBOX string resource, through WinKit.
    return WinKit::ResourceTextLanguage(WinKit::GetResourceInstance(), IDS_ABOUTBOX);
}

CStringW ApplyResultText(const ApplyResult& result, WinKit::TextLanguage language)
{
    // The outcome decides first; only ApplyBadField goes on to the field switch.
    switch (result.outcome) {
        case ApplySaved:
            return CamtunerTextIn(kCtSaved, language);
        case ApplyChanged:
            return CamtunerTextIn(kCtChanged, language);
        case ApplyChangeRefused:
            return CamtunerTextIn(kCtChangeRefused, language);
        case ApplySaveFailed:
            return CamtunerTextIn(kCtSaveFailed, language);
        case ApplyBadField:
            break;
    }
    switch (result.field) {
        case FieldIP:
            return CamtunerTextIn(kCtBadIP, language);
        case FieldGateway:
            return CamtunerTextIn(kCtBadGateway, language);
        case FieldPort:
            return CamtunerTextIn(kCtBadPort, language);
        case FieldUserName:
            return CamtunerTextIn(kCtBadUserName, language);
        case FieldPassword:
            return CamtunerTextIn(kCtBadPassword, language);
        case FieldBitRate:
            return CamtunerTextIn(kCtBadBitRate, language);
        case FieldOk:
            break;
    }
    // FieldOk or any unlisted value gives an empty text.
    return CStringW();
}

CStringW ApplyResultText(const ApplyResult& result)
{
    return ApplyResultText(result, CamtunerTextLanguage());
}

CStringW SearchEndText(bool bSearchOk, int nSkipped, WinKit::TextLanguage language)
{
    if (!bSearchOk) {
        // The failure text ignores nSkipped.
        return CamtunerTextIn(kCtSearchFailed, language);
    }
    CStringW strText(CamtunerTextIn(kCtSearchDone, language));
    if (nSkipped > 0) {
        // The skip text takes nSkipped as its %d: with 2 in English it reads "Search finished, 2
        // invalid device records skipped".
        strText.AppendFormat(CamtunerTextIn(kCtSkipped, language), nSkipped);
    }
    return strText;
}

CStringW SearchEndText(bool bSearchOk, int nSkipped)
{
    return SearchEndText(bSearchOk, nSkipped, CamtunerTextLanguage());
}
