// The settings tool's search result taken into its device map at scale: a list of N devices (5,000
// by default) as the search library hands it out, taken by TakeDeviceList (the map sized to the
// device count) beside the same records added to a map that keeps the base library's default of
// 17 buckets, as the search did before its map was sized. The long-chain warnings the small map
// prints go to standard output, as they do in the tool; the table goes to standard error.
// Usage: skbench_devices [devices] [runs] [settings file]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CamtunerLogic.h"

namespace {

struct Timer {
    LARGE_INTEGER start;
    Timer() { QueryPerformanceCounter(&start); }
    double Ms() const
    {
        LARGE_INTEGER now, freq;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&freq);
        return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
               static_cast<double>(freq.QuadPart);
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The search before the map was sized: every readable record into a map of 17 buckets.
void TakeIntoDefaultMap(const DevStatusList& list, const CHdSettingIni& store, CDeviceMap& map)
{
    map.Clear();
    for (DevStatusInfo** p = list.pBegin; p != list.pEnd; ++p) {
        DevStatusInfo status;
        if (*p == nullptr || !ReadStatusRecord(**p, status)) {
            continue;
        }
        DevListItem* pItem = new DevListItem;
        std::memset(pItem, 0, sizeof(*pItem));
        std::memcpy(pItem->szMac, status.szMac, sizeof(pItem->szMac));
        pItem->status = status;
        pItem->setting = MakeDefaultSettingRecord();
        pItem->found =
            store.FindByName(pItem->szMac, static_cast<short>(status.nType - 1), &pItem->setting);
        map.Add(pItem);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int nDevices = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int nRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const char* pszStore = argc > 3 ? argv[3] : "skbench_devices.ini";
    if (nDevices <= 0 || nDevices > 65536) {
        std::fprintf(stderr, "skbench_devices: devices must be 1..65536\n");
        return 2;
    }

    std::vector<DevStatusInfo> records(static_cast<size_t>(nDevices));
    std::vector<DevStatusInfo*> pointers;
    for (int i = 0; i < nDevices; ++i) {
        DevStatusInfo& s = records[static_cast<size_t>(i)];
        std::memset(&s, 0, sizeof(s));
        s.nType = 1 + i % 2;
        wsprintfA(s.szMac, "00-1A-2B-3C-%02X-%02X", i / 256, i % 256);
        wsprintfA(s.szIP, "10.%d.%d.%d", i / 65536, (i / 256) % 256, i % 256);
        lstrcpynA(s.szMask, "255.0.0.0", sizeof(s.szMask));
        lstrcpynA(s.szGateway, "10.0.0.1", sizeof(s.szGateway));
        s.nPort = 7838;
        pointers.push_back(&s);
    }
    DevStatusList list;
    list.pUnused = nullptr;
    list.pBegin = pointers.data();
    list.pEnd = pointers.data() + pointers.size();

    CHdSettingIni store(pszStore);
    store.Load();

    std::vector<double> sized, fixed;
    UINT nSizedBuckets = 0;
    for (int run = 0; run < nRuns; ++run) {
        CDeviceMap a;
        Timer t;
        TakeDeviceList(&list, store, a);
        sized.push_back(t.Ms());
        nSizedBuckets = a.GetHashTableSize();

        CDeviceMap b;
        Timer u;
        TakeIntoDefaultMap(list, store, b);
        std::fflush(stdout);
        fixed.push_back(u.Ms());
    }
    std::fprintf(stderr, "| devices | sized map ms (buckets) | 17-bucket map ms | ratio |\n");
    std::fprintf(stderr, "|---|---|---|---|\n");
    std::fprintf(stderr, "| %d | %.1f (%u) | %.1f | %.3fx |\n", nDevices, Median(sized),
                 nSizedBuckets, Median(fixed), Median(sized) / std::max(Median(fixed), 0.001));
    return 0;
}
