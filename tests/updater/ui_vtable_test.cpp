// The updater calls the engine by slot number: an engine whose table is built by number, not from
// the interface header, records which slot each call reached.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "MainDlg.h"
#include "UpdaterTestSupport.h"
#include "WinKit/MessageLoop.h"
#include "WinKit/Module.h"

#if defined(__i386__)
// On 32-bit x86 a member call passes the object in ECX under thiscall, so the free slot functions
// must use it to receive self; on other targets the object already arrives as the first argument.
#define QZ_SLOT __attribute__((thiscall))
#else
#define QZ_SLOT
#endif

namespace {

// Plays the engine object: the table pointer sits first, where a virtual call reads it, and slots
// records each slot number reached, in call order.
struct SlotEngine {
    void** vtable;
    std::vector<int> slots;
    IUpdateMgrSink* pSink = nullptr;
    QZ_UpdateInfo info = {};
};

// Records N and answers 0, for every slot the test only needs to count.
template <int N>
int QZ_SLOT GenericSlot(SlotEngine* self)
{
    self->slots.push_back(N);
    return 0;
}

// Slot 0 keeps the sink it is handed so the test can check that it is the dialog.
int QZ_SLOT InitSlot(SlotEngine* self, IUpdateMgrSink* pSink, int, int, int, const wchar_t*)
{
    self->slots.push_back(0);
    self->pSink = pSink;
    return 0;
}
int QZ_SLOT PathSlot2(SlotEngine* self, const wchar_t*)
{
    self->slots.push_back(2);
    return 0;
}
int QZ_SLOT PathSlot11(SlotEngine* self, const wchar_t*)
{
    self->slots.push_back(11);
    return 0;
}
int QZ_SLOT PathSlot25(SlotEngine* self, const wchar_t*)
{
    self->slots.push_back(25);
    return 0;
}
// Slot 8 hands back the engine's own info, which the test fills before the dialog is created.
QZ_UpdateInfo* QZ_SLOT InfoSlot(SlotEngine* self)
{
    self->slots.push_back(8);
    return &self->info;
}

// The fold writes GenericSlot<N> into table[N] for each N in the sequence; with 0..30 all 31
// entries get a recorder.
template <int... N>
void FillGeneric(void** table, std::integer_sequence<int, N...>)
{
    ((table[N] = reinterpret_cast<void*>(&GenericSlot<N>)), ...);
}

}  // namespace

TEST(EngineSlots, CallsReachTheirSlotNumbers)
{
    ASSERT_TRUE(qztest::UseStageResources());
    qztest::InstallExitRecorder();
    static WinKit::CMessageLoop s_loop;
    WinKit::AppModule().AddMessageLoop(&s_loop);
    qztest::CScriptedSeam seam;
    WinKit::CUiSeamOverride over(&seam);

    void* table[31] = {};
    // Every entry is filled before the named slots overwrite theirs, so a call to any slot is
    // recorded instead of jumping through an empty entry.
    FillGeneric(table, std::make_integer_sequence<int, 31>());
    table[0] = reinterpret_cast<void*>(&InitSlot);
    table[2] = reinterpret_cast<void*>(&PathSlot2);
    table[8] = reinterpret_cast<void*>(&InfoSlot);
    table[11] = reinterpret_cast<void*>(&PathSlot11);
    table[25] = reinterpret_cast<void*>(&PathSlot25);
    SlotEngine engine;
    engine.vtable = table;
    engine.info.pszProgram = "Client.exe";
    engine.info.pszVersion = "1";

    // The cast only works because vtable is SlotEngine's first field.
    auto pDlg = std::make_unique<CMainDlg>(L"English", reinterpret_cast<IUpdateMgr*>(&engine));
    pDlg->SetCommandLine(L"R.exe -PRODUCTNAME P");
    ASSERT_NE(nullptr, pDlg->CreateMainWindow());
    // Init, SetClientPath, SetDownloadPath, LoadConfig, StartCheck.
    EXPECT_EQ((std::vector<int>{0, 25, 11, 2, 5}), engine.slots);
    ASSERT_EQ(static_cast<IUpdateMgrSink*>(pDlg.get()), engine.pSink);
    engine.slots.clear();
    pDlg->OnCheckStage(0);                  // ContinueCheck
    pDlg->GoTo(QZ_PROCEDURE_NONEEDUPDATE);  // Stop
    pDlg->GoTo(QZ_PROCEDURE_CANCEL);        // Stop
    EXPECT_EQ((std::vector<int>{7, 6, 6}), engine.slots);
    pDlg->DestroyWindow();
}
