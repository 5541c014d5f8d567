// The device-search library RQ_DevSearch.dll: searches the local network for cameras and decoders
// and changes a device's network address. The library lies outside the tool; the tool links the
// import library made from RQ_DevSearch.def.
//
// Contract of the library as the tool relies on it:
// - Six undecorated C (cdecl) exports. A bool answer is the low byte of the returned register:
//   the bytes above it are not defined, so it is declared as a one-byte type here.
// - The status callback uses the system's calling convention and takes one 32-bit argument; the
//   library may call it from its own thread.
// - The list that RQ_DS_GetDevStatusList answers belongs to the library and lives until the next
//   search; the tool copies what it needs at once and never frees it. Its first word is not read.
// - Records come from the network: their texts are not trusted to be terminated.
#pragma once

#include <windows.h>

#include <cstddef>

// One device's status: 72 bytes on both architectures, texts NUL-terminated when well formed.
struct DevStatusInfo {
    int nType;  // 1 camera, 2 decoder
    char szMac[18];
    char szIP[16];
    char szMask[16];
    char szGateway[16];
    unsigned short nPort;
};
static_assert(sizeof(DevStatusInfo) == 72, "the library's status record is 72 bytes");
static_assert(offsetof(DevStatusInfo, szMac) == 4 && offsetof(DevStatusInfo, szIP) == 22 &&
                  offsetof(DevStatusInfo, szMask) == 38 &&
                  offsetof(DevStatusInfo, szGateway) == 54 && offsetof(DevStatusInfo, nPort) == 70,
              "the library's field offsets");

// The library's result list: an array of record pointers from pBegin up to pEnd.
struct DevStatusList {
    void* pUnused;
    DevStatusInfo** pBegin;
    DevStatusInfo** pEnd;
};
static_assert(sizeof(DevStatusList) == 3 * sizeof(void*), "three pointer-sized words");

typedef unsigned char RQ_DS_BOOL;  // only the low byte of the answer carries the result
typedef void(__stdcall* RQ_DS_NOTIFY)(DWORD dwStatus);

extern "C" {
RQ_DS_BOOL __cdecl RQ_DS_InitProtocol();
void __cdecl RQ_DS_SetDevStatusNotify(void* pContext, RQ_DS_NOTIFY pfnNotify);
RQ_DS_BOOL __cdecl RQ_DS_DevSearch(int nMode, int nTimeoutMs);
DevStatusList* __cdecl RQ_DS_GetDevStatusList();
RQ_DS_BOOL __cdecl RQ_DS_ModifyNetAddr(DevStatusInfo* pInfo);
void __cdecl RQ_DS_FreeProtocol();
}
