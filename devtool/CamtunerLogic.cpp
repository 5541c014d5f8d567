#include "CamtunerLogic.h"

#include <cstring>
#include <cwchar>

namespace {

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
    if (std::strlen(psz) != 17) {
        return false;
    }
    const char chSep = psz[2];
    if (chSep != '-' && chSep != ':') {
        return false;
    }
    for (int i = 0; i < 17; ++i) {
        if (i % 3 == 2 ? psz[i] != chSep : !IsHex(psz[i])) {
            return false;
        }
    }
    return true;
}

// A fixed field's text up to its NUL or its end, from the ANSI code page.
CStringW FieldTextW(const char* pField, size_t nSize)
{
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
    std::memset(pField, 0, nSize);
    const size_t nLength = static_cast<size_t>(strText.GetLength());
    std::memcpy(pField, strText.GetString(), nLength < nSize ? nLength : nSize - 1);
}

// A whole decimal number without sign (blanks around it allowed) up to nMax.
bool ParseWhole(const CStringW& strText, unsigned long nMax, unsigned long& nValue)
{
    CStringW str(strText);
    str.Trim();
    if (str.IsEmpty() || str.GetLength() > 10) {
        return false;
    }
    unsigned long long n = 0;
    for (int i = 0; i < str.GetLength(); ++i) {
        if (str[i] < L'0' || str[i] > L'9') {
            return false;
        }
        n = n * 10 + static_cast<unsigned>(str[i] - L'0');
    }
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
    m_map.InitHashTable(17);
}

CDeviceMap::~CDeviceMap()
{
    Clear();
}

void CDeviceMap::Clear()
{
    POSITION pos = m_map.GetStartPosition();
    while (pos != nullptr) {
        CStringA strMac;
        DevListItem* pItem = nullptr;
        m_map.GetNextAssoc(pos, strMac, pItem);
        delete pItem;
    }
    m_map.RemoveAll();
}

void CDeviceMap::Add(DevListItem* pItem)
{
    const CStringA strMac(pItem->szMac);
    DevListItem* pOld = nullptr;
    if (m_map.Lookup(strMac, pOld) && pOld != pItem) {
        delete pOld;
    }
    m_map[strMac] = pItem;
}

DevListItem* CDeviceMap::Lookup(const char* pszMac) const
{
    DevListItem* pItem = nullptr;
    if (pszMac == nullptr || !m_map.Lookup(CStringA(pszMac), pItem)) {
        return nullptr;
    }
    return pItem;
}

void CDeviceMap::GetMacs(int nType, BX_StringArrayA& macs) const
{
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
    if (raw.nType != 1 && raw.nType != 2) {
        return false;
    }
    if (!IsTerminated(raw.szMac, sizeof(raw.szMac)) || !IsTerminated(raw.szIP, sizeof(raw.szIP)) ||
        !IsTerminated(raw.szMask, sizeof(raw.szMask)) ||
        !IsTerminated(raw.szGateway, sizeof(raw.szGateway))) {
        return false;
    }
    if (!IsMacText(raw.szMac)) {
        return false;
    }
    out = raw;
    return true;
}

int TakeDeviceList(const DevStatusList* pList, const CHdSettingIni& store, CDeviceMap& map)
{
    map.Clear();
    if (pList == nullptr || pList->pBegin == nullptr || pList->pEnd < pList->pBegin) {
        return 0;
    }
    int nSkipped = 0;
    for (DevStatusInfo* const* pp = pList->pBegin; pp != pList->pEnd; ++pp) {
        if (*pp == nullptr) {
            continue;
        }
        DevStatusInfo status;
        if (!ReadStatusRecord(**pp, status)) {
            ++nSkipped;
            continue;
        }
        DevListItem* pItem = new DevListItem;
        std::memset(pItem, 0, sizeof(*pItem));
        std::memcpy(pItem->szMac, status.szMac, sizeof(pItem->szMac));
        pItem->status = status;
        pItem->changed = false;
        pItem->setting = MakeDefaultSettingRecord();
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
    DeviceView view;
    view.strMac = item.status.szMac;
    view.strIP = item.status.szIP;
    view.strMask = item.status.szMask;
    view.strPort = Decimal(item.status.nPort);
    view.strGateway = item.status.szGateway;
    view.strLocalPort = Decimal(item.setting.LocalPort);
    CStringW strBitRate;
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
    CStringW str(pszText);
    str.Trim();
    unsigned int parts[4] = {};
    int nPart = 0;
    int nDigits = 0;
    for (int i = 0; i <= str.GetLength(); ++i) {
        const wchar_t ch = i < str.GetLength() ? str[i] : L'.';
        if (ch >= L'0' && ch <= L'9') {
            if (++nDigits > 3) {
                return false;
            }
            parts[nPart] = parts[nPart] * 10 + static_cast<unsigned>(ch - L'0');
        } else if (ch == L'.') {
            if (nDigits == 0 || parts[nPart] > 255 || nPart > 3) {
                return false;
            }
            ++nPart;
            nDigits = 0;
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
    if (strText.IsEmpty()) {
        return true;
    }
    BOOL bUsedDefault = FALSE;
    const int nBytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, strText,
                                             strText.GetLength(), nullptr, 0, nullptr, nullptr);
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
    plan.setting = item.setting;
    plan.status = item.status;
    plan.bChanged = false;

    CStringA strGateway;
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
    if (strGateway != plan.status.szGateway) {
        plan.bChanged = true;
        CopyText(plan.status.szGateway, sizeof(plan.status.szGateway), strGateway);
    }
    CopyText(r.ServerIP, sizeof(r.ServerIP), strIP);
    if (strIP != plan.status.szIP) {
        plan.bChanged = true;
        CopyText(plan.status.szIP, sizeof(plan.status.szIP), strIP);
    }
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
    ApplyResult result = {ApplyBadField, FieldOk};
    ApplyPlan plan;
    result.field = BuildApplyPlan(item, fields, plan);
    if (result.field != FieldOk) {
        return result;
    }
    store.UpdateOrAdd(item.szMac, static_cast<short>(item.status.nType - 1), &plan.setting);
    if (!store.Save()) {
        result.outcome = ApplySaveFailed;
        return result;
    }
    item.setting = plan.setting;
    item.found = true;
    item.changed = plan.bChanged;
    if (!plan.bChanged) {
        result.outcome = ApplySaved;
        return result;
    }
    // The library gets its own copy: what it does to the record cannot reach the item.
    DevStatusInfo sent = plan.status;
    if (pfnModify != nullptr && pfnModify(&sent)) {
        item.status = plan.status;
        result.outcome = ApplyChanged;
    } else {
        result.outcome = ApplyChangeRefused;
    }
    return result;
}

CStringW ApplyResultText(const ApplyResult& result)
{
    switch (result.outcome) {
        case ApplySaved:
            return L"配置成功";
        case ApplyChanged:
            return L"配置INI成功,修改设备IP网关成功";
        case ApplyChangeRefused:
            return L"配置INI成功,修改设备IP网关失败";
        case ApplySaveFailed:
            return L"配置INI失败,设备未修改";
        case ApplyBadField:
            break;
    }
    switch (result.field) {
        case FieldIP:
            return L"设备IP无效: 请输入四段0-255的数字,不能是0.0.0.0或255.255.255.255";
        case FieldGateway:
            return L"设备网关无效: 请输入四段0-255的数字";
        case FieldPort:
            return L"设备端口无效: 请输入0-65535的整数";
        case FieldUserName:
            return L"用户名无效: 最多31字节,且只能含有本机代码页的字符";
        case FieldPassword:
            return L"密码无效: 最多31字节,且只能含有本机代码页的字符";
        case FieldBitRate:
            return L"码率无效";
        case FieldOk:
            break;
    }
    return CStringW();
}

CStringW SearchEndText(bool bSearchOk, int nSkipped)
{
    if (!bSearchOk) {
        return L"搜索失败";
    }
    CStringW strText(L"搜索完毕");
    if (nSkipped > 0) {
        strText.AppendFormat(L",%d条无效的设备记录已跳过", nSkipped);
    }
    return strText;
}
