// The settings tool's decisions, apart from its dialog: reading the search library's records into
// the device map, what a chosen device's fields show, and checking the edited fields and building
// what an apply saves and sends. No window code; the dialog calls these and renders.
//
// The library's records come from the network and are read bounded: a record with a text that
// has no terminator inside its field, a MAC that is not six hex pairs, or a type other than
// camera or decoder is skipped and counted. Edited fields are checked before anything is saved
// or sent; a field that does not fit the record or the device names itself in the answer.
#pragma once

#include <windows.h>

#include "BX_Plex.h"
#include "BX_StringArray.h"
#include "HdSettingIni.h"
#include "RQ_DevSearch.h"
#include "WinKit/BuiltinText.h"
#include "WinKit/Strings.h"

// One found device, owned by the device map.
struct DevListItem {
    char szMac[18];
    DevStatusInfo status;      // the device's status; takes an address once the device accepted it
    DevSettingRecord setting;  // the stored settings, or the read defaults
    bool changed;              // the last apply asked the device for a new address
    bool found;                // a stored record exists for the device
};

// MAC texts compare byte by byte, as the library reports them.
struct BX_MacTraits {
    static UINT Hash(const CStringA& sKey);
    static bool Equal(const CStringA& a, const CStringA& b);
};

// Buckets for a map of nDevices devices: the smallest prime not below nDevices, at least 17.
UINT DeviceHashSize(size_t nDevices);

// The devices of the last search by MAC text; owns its items. Blocks of 10; 17 buckets until a
// search sizes the table to its device count.
class CDeviceMap {
public:
    CDeviceMap();
    ~CDeviceMap();
    CDeviceMap(const CDeviceMap&) = delete;
    CDeviceMap& operator=(const CDeviceMap&) = delete;

    void Clear();
    // Sizes the bucket table for nDevices devices (DeviceHashSize); only while the map is empty.
    void Reserve(size_t nDevices);
    // Takes pItem; an item already held under the same MAC is freed.
    void Add(DevListItem* pItem);
    DevListItem* Lookup(const char* pszMac) const;
    int GetCount() const { return m_map.GetCount(); }
    UINT GetHashTableSize() const { return m_map.GetHashTableSize(); }
    // The MAC texts of the items of that type, in the map's order.
    void GetMacs(int nType, BX_StringArrayA& macs) const;

private:
    BX_HashMap<CStringA, DevListItem*, BX_MacTraits> m_map;
};

// Copies raw into out when every text is terminated inside its field, the MAC is six hex pairs
// separated by '-' or ':' and the type is 1 or 2.
bool ReadStatusRecord(const DevStatusInfo& raw, DevStatusInfo& out);

// Empties map, then adds an item for every readable record of pList and matches it with the
// store by MAC and kind. A null list has no records; null entries are passed over. Answers the
// number of records skipped as unreadable.
int TakeDeviceList(const DevStatusList* pList, const CHdSettingIni& store, CDeviceMap& map);

// What the device fields show for an item (texts from the ANSI code page). The bit rate is the
// text to select in the drop-down list; the login fields are empty for a device without record.
struct DeviceView {
    CStringW strMac, strIP, strMask, strPort, strGateway, strLocalPort, strBitRate;
    CStringW strUserName, strPassword;
};
DeviceView MakeDeviceView(const DevListItem& item);

// The edited fields as the dialog reads them. An empty bit rate (nothing selected) keeps the
// device's stored bit rate.
struct DeviceFields {
    CStringW strIP, strGateway, strPort, strUserName, strPassword, strBitRate;
};

enum FieldError {
    FieldOk = 0,
    FieldIP,
    FieldGateway,
    FieldPort,
    FieldUserName,
    FieldPassword,
    FieldBitRate,
};

// What an apply saves, and sends when bChanged.
struct ApplyPlan {
    DevSettingRecord setting;
    DevStatusInfo status;
    bool bChanged;
};

// Checks the fields and builds the plan from the item: IP and gateway are dotted quads written
// without leading zeros (the device IP neither 0.0.0.0 nor 255.255.255.255), the port a whole
// number 0-65535, login name and password at most 31 bytes in the ANSI code page and convertible
// without loss. The local port stays the stored one. FieldOk, or the first field that fails.
FieldError BuildApplyPlan(const DevListItem& item, const DeviceFields& fields, ApplyPlan& plan);

// "a.b.c.d" with each part 0-255 (blanks around the text allowed) in its canonical form.
bool ParseDottedQuad(const wchar_t* pszText, CStringA& strCanonical);
// The text in the ANSI code page when it converts without loss and fits in nMaxBytes bytes.
bool ToAnsiExact(const CStringW& strText, int nMaxBytes, CStringA& strOut);

enum ApplyOutcome {
    ApplyBadField,       // nothing saved or sent
    ApplySaveFailed,     // the file could not be written; nothing sent
    ApplySaved,          // saved; no address change was needed
    ApplyChanged,        // saved, and the device took the new address
    ApplyChangeRefused,  // saved; the device refused and keeps its old address
};

struct ApplyResult {
    ApplyOutcome outcome;
    FieldError field;
};

typedef bool (*ModifyNetAddrFn)(DevStatusInfo* pInfo);

// The whole apply for one item: check, store and save, then ask the device when an address was
// edited. The item takes the settings once saved (and counts as found from then on) and the new
// address only when the device accepted it, so a refused change is asked again next time. After
// a refusal the file is saved again with the device's own IP address and port (the other fields
// as entered); ApplySaveFailed when that second save fails.
ApplyResult ApplyDevice(DevListItem& item, const DeviceFields& fields, CHdSettingIni& store,
                        ModifyNetAddrFn pfnModify);

// The tool's texts, in its one table of the three languages.
enum CamtunerText {
    kCtSaved,
    kCtChanged,
    kCtChangeRefused,
    kCtSaveFailed,
    kCtBadIP,
    kCtBadGateway,
    kCtBadPort,
    kCtBadUserName,
    kCtBadPassword,
    kCtBadBitRate,
    kCtSearchFailed,
    kCtSearchDone,
    kCtSkipped,  // appended to kCtSearchDone, with the number of records skipped
    kCamtunerTextCount,
};
const wchar_t* CamtunerTextIn(CamtunerText nText, WinKit::TextLanguage language);

// The language in use: that of the tool's own string table (the one of the About item's text).
WinKit::TextLanguage CamtunerTextLanguage();

// The texts of the boxes, in a language or in the language in use.
CStringW ApplyResultText(const ApplyResult& result, WinKit::TextLanguage language);
CStringW ApplyResultText(const ApplyResult& result);
CStringW SearchEndText(bool bSearchOk, int nSkipped, WinKit::TextLanguage language);
CStringW SearchEndText(bool bSearchOk, int nSkipped);
