// Plex blocks, hash map, list, array and string array.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "BX_Assert.h"
#include "BX_Plex.h"
#include "BX_StringArray.h"
#include "base_test_support.h"

namespace {

using base_test::AssertLog;

// Counts live objects so construction and destruction can be balanced.
struct Tracked {
    // Both constructors count up and the destructor counts down; assignment leaves the count
    // alone. An nValue of -7 marks a default-constructed object.
    static int s_nAlive;
    int nValue;
    Tracked() : nValue(-7) { ++s_nAlive; }
    Tracked(const Tracked& o) : nValue(o.nValue) { ++s_nAlive; }
    Tracked& operator=(const Tracked& o)
    {
        nValue = o.nValue;
        return *this;
    }
    ~Tracked() { --s_nAlive; }
    bool operator==(const Tracked& o) const { return nValue == o.nValue; }
};
int Tracked::s_nAlive = 0;

// The capture reads its file back in text mode, so the line's CR LF arrives as LF.
int CountWarnings(const std::string& sOutput)
{
    // Occurrences are counted without overlap, moving past each match.
    const std::string sLine = "warning: unreasonable hash key!\n";
    int nCount = 0;
    for (size_t pos = sOutput.find(sLine); pos != std::string::npos;
         pos = sOutput.find(sLine, pos + sLine.size())) {
        ++nCount;
    }
    return nCount;
}

using UIntMap = BX_HashMap<UINT, void*>;

}  // namespace

TEST(Plex, CreateChainsBlocksAtTheHead)
{
    BX_Plex* pHead = nullptr;
    // Each Create puts the new block at the head and links the previous head behind it.
    BX_Plex* pFirst = BX_Plex::Create(pHead, 4, 8);
    BX_Plex* pSecond = BX_Plex::Create(pHead, 4, 8);
    EXPECT_EQ(pHead, pSecond);
    EXPECT_EQ(pSecond->pNext, pFirst);
    EXPECT_EQ(pFirst->pNext, nullptr);
    // The data starts right after the block header, with room for 4 elements of 8 bytes, which is
    // 32 bytes.
    EXPECT_EQ(static_cast<void*>(pFirst + 1), pFirst->data());
    std::memset(pFirst->data(), 0xAB, 32);  // the whole room is usable
    pHead->FreeDataChain();
}

TEST(Plex, ZeroSizedBlockIsAsserted)
{
    AssertLog recorder;
    BX_Plex* pHead = nullptr;
    BX_Plex::Create(pHead, 0, 8);
    BX_Plex::Create(pHead, 3, 0);
    // Both the zero count and the zero size are asserted; only the first condition's text is
    // checked.
    ASSERT_EQ(AssertLog::Conditions().size(), 2u);
    EXPECT_EQ(AssertLog::Conditions()[0], "nMax > 0 && cbElement > 0");
    pHead->FreeDataChain();
}

TEST(HashMap, NewMapHasNoTableUntilFirstInsert)
{
    UIntMap map;
    void* pValue = reinterpret_cast<void*>(1);
    EXPECT_FALSE(map.HasHashTable());
    EXPECT_FALSE(map.Lookup(5, pValue));
    EXPECT_FALSE(map.RemoveKey(5));
    // Before any table exists, the size reports the default of 17 buckets.
    EXPECT_EQ(map.GetHashTableSize(), 17u);

    map[5] = &map;
    EXPECT_TRUE(map.HasHashTable());
    EXPECT_EQ(map.GetCount(), 1);
    ASSERT_TRUE(map.Lookup(5, pValue));
    EXPECT_EQ(pValue, &map);
}

TEST(HashMap, InitHashTableSetsTheBucketCount)
{
    UIntMap map;
    map.InitHashTable(1999);
    EXPECT_TRUE(map.HasHashTable());
    EXPECT_EQ(map.GetHashTableSize(), 1999u);

    UIntMap lazy;
    // With FALSE the size is recorded, but the table waits for the first insert.
    lazy.InitHashTable(31, FALSE);
    EXPECT_FALSE(lazy.HasHashTable());
    lazy[40] = nullptr;
    UINT nBucket = 0;
    EXPECT_NE(lazy.GetAssocAt(40, nBucket), nullptr);
    // A UINT key lands in the bucket given by key modulo size: 40 % 31 = 9.
    EXPECT_EQ(nBucket, 40u % 31u);

    // Resizing a filled table is reported, and the entries are kept.
    AssertLog recorder;
    for (UINT i = 0; i < 50; ++i) {
        map[i] = reinterpret_cast<void*>(static_cast<UINT_PTR>(i + 1));
    }
    map.InitHashTable(7);
    // Resizing while entries exist is asserted, and the size still changes; every entry stays
    // reachable through Lookup.
    ASSERT_EQ(AssertLog::Conditions().size(), 1u);
    EXPECT_EQ(AssertLog::Conditions()[0], "m_nCount == 0");
    EXPECT_EQ(map.GetHashTableSize(), 7u);
    EXPECT_EQ(map.GetCount(), 50);
    for (UINT i = 0; i < 50; ++i) {
        void* pValue = nullptr;
        EXPECT_TRUE(map.Lookup(i, pValue));
        EXPECT_EQ(pValue, reinterpret_cast<void*>(static_cast<UINT_PTR>(i + 1)));
    }
}

TEST(HashMap, OperatorIndexDefaultsAndOverwrites)
{
    BX_HashMap<UINT, CStringW> map;
    EXPECT_TRUE(map[7].IsEmpty());  // a new entry holds a default value
    map[7] = L"seven";
    // 24 % 17 = 7, so both keys share one chain.
    map[24] = L"twenty-four";  // same bucket as 7 with 17 buckets
    // operator[] returns the stored value, so += edits it in place.
    map[7] += L"!";
    CStringW sValue;
    ASSERT_TRUE(map.Lookup(7, sValue));
    EXPECT_EQ(sValue, L"seven!");
    ASSERT_TRUE(map.Lookup(24, sValue));
    EXPECT_EQ(sValue, L"twenty-four");
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(HashMap, LongChainWarnsForEveryEntryBeyondThe30th)
{
    UIntMap map;
    // Keys that are multiples of 17 share bucket 0; key 17 * i is inserted i-th, and each new entry
    // goes to the chain's head, so key 17 * i lies at position 40 - i.
    testing::internal::CaptureStdout();
    for (UINT i = 0; i < 40; ++i) {
        map[17 * i] = reinterpret_cast<void*>(static_cast<UINT_PTR>(i + 1));
    }
    // Inserting the i-th key walks the i entries already there.
    EXPECT_EQ(CountWarnings(testing::internal::GetCapturedStdout()),
              (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9));

    struct Case {
        UINT nKey;
        int nWarnings;
        bool bFound;
    } const cases[] = {
        {17 * 39, 0, true},    // head of the chain
        {17 * 10, 0, true},    // 30th entry
        {17 * 9, 1, true},     // 31st
        {17 * 0, 10, true},    // 40th, the tail
        {17 * 99, 10, false},  // absent: the whole chain is walked
        {1, 0, false},         // another bucket
    };
    for (const Case& c : cases) {
        void* pValue = nullptr;
        testing::internal::CaptureStdout();
        const BOOL bFound = map.Lookup(c.nKey, pValue);
        const std::string sOutput = testing::internal::GetCapturedStdout();
        EXPECT_EQ(bFound != FALSE, c.bFound) << c.nKey;
        EXPECT_EQ(CountWarnings(sOutput), c.nWarnings) << c.nKey;
        if (c.bFound) {
            // The value stored for key 17 * i was i + 1.
            EXPECT_EQ(pValue, reinterpret_cast<void*>(static_cast<UINT_PTR>(c.nKey / 17 + 1)));
        }
    }

    // Removal walks without counting.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(map.RemoveKey(0));
    EXPECT_EQ(CountWarnings(testing::internal::GetCapturedStdout()), 0);
}

TEST(HashMap, WarningLineBytes)
{
    // Standard output sent to a file for one warning: the bytes are the line with CR LF.
    wchar_t szTemp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, szTemp), 0u);
    const std::wstring sPath =
        std::wstring(szTemp) + L"bxwarn-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    // Buffered output is flushed first so none of it lands in the file. The file is binary mode,
    // unlike the text-mode capture, so the raw line end shows.
    std::fflush(stdout);
    const int fdFile =
        ::_wopen(sPath.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fdFile, 0);
    // The original stdout descriptor is saved so it can be put back after the redirect.
    const int fdSaved = ::_dup(::_fileno(stdout));
    ::_dup2(fdFile, ::_fileno(stdout));
    BX_WarnUnreasonableHashKey();
    // The warning must be flushed into the file before stdout is restored.
    std::fflush(stdout);
    ::_dup2(fdSaved, ::_fileno(stdout));
    ::_close(fdSaved);
    ::_close(fdFile);

    std::string sBytes;
    HANDLE h = ::CreateFileW(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[128];
    DWORD cb = 0;
    if (::ReadFile(h, buf, sizeof(buf), &cb, nullptr)) {
        sBytes.assign(buf, cb);
    }
    ::CloseHandle(h);
    ::DeleteFileW(sPath.c_str());
    EXPECT_EQ(sBytes, "warning: unreasonable hash key!\r\n");
}

TEST(HashMap, RemovingTheLastEntryFreesTableAndBlocks)
{
    UIntMap map;
    map.InitHashTable(5);
    for (UINT i = 0; i < 12; ++i) {
        map[i] = nullptr;
    }
    for (UINT i = 0; i < 12; ++i) {
        EXPECT_TRUE(map.RemoveKey(i));
        // The table outlives every removal but the last one, the 12th.
        EXPECT_EQ(map.HasHashTable(), i != 11);
    }
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_FALSE(map.RemoveKey(3));
    // Removal frees the table but keeps its recorded size, so the next insert builds 5 buckets
    // again.
    EXPECT_EQ(map.GetHashTableSize(), 5u);  // the recorded size stays

    map[3] = &map;
    EXPECT_TRUE(map.HasHashTable());
    void* pValue = nullptr;
    EXPECT_TRUE(map.Lookup(3, pValue));
    EXPECT_EQ(pValue, &map);
}

TEST(HashMap, EntriesComeInAddressOrderAndAreRecycled)
{
    UIntMap map;
    UINT nBucket = 0;
    std::vector<UIntMap::CAssoc*> entries;
    for (UINT i = 0; i < 10; ++i) {
        map[i] = nullptr;
        entries.push_back(map.GetAssocAt(i, nBucket));
    }
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i], entries[i - 1] + 1);  // one block, handed out in address order
    }
    EXPECT_TRUE(map.RemoveKey(4));
    map[100] = nullptr;
    // The freed entry is the next one handed out; its bucket is 100 % 17 = 15.
    EXPECT_EQ(map.GetAssocAt(100, nBucket), entries[4]);  // the freed entry is taken again
    EXPECT_EQ(nBucket, 100u % 17u);
}

TEST(HashMap, KeysAndValuesAreDestroyedOnRemoval)
{
    Tracked::s_nAlive = 0;
    {
        BX_HashMap<UINT, Tracked> map;
        for (UINT i = 0; i < 25; ++i) {
            map[i].nValue = static_cast<int>(i);
        }
        EXPECT_EQ(Tracked::s_nAlive, 25);
        // This adds a 26th live object, and removing key 3 brings the count back to 25.
        EXPECT_EQ(map[30].nValue, -7);  // default-constructed
        EXPECT_TRUE(map.RemoveKey(3));
        EXPECT_EQ(Tracked::s_nAlive, 25);
        // RemoveAll destroys every key and value and frees the table, and the map remains usable.
        map.RemoveAll();
        EXPECT_EQ(Tracked::s_nAlive, 0);
        EXPECT_FALSE(map.HasHashTable());
        map[1].nValue = 1;
        EXPECT_EQ(Tracked::s_nAlive, 1);
    }
    EXPECT_EQ(Tracked::s_nAlive, 0);
}

TEST(HashMap, IterationWalksBucketsInOrder)
{
    UIntMap map;
    const UINT keys[] = {35, 1, 18, 16, 0, 17};  // buckets 1, 1, 1, 16, 0, 0
    for (UINT nKey : keys) {
        map[nKey] = reinterpret_cast<void*>(static_cast<UINT_PTR>(nKey + 100));
    }
    std::vector<UINT> seen;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        UINT nKey = 0;
        void* pValue = nullptr;
        map.GetNextAssoc(pos, nKey, pValue);
        EXPECT_EQ(pValue, reinterpret_cast<void*>(static_cast<UINT_PTR>(nKey + 100)));
        seen.push_back(nKey);
    }
    // Each chain from its head: the latest insertion first.
    EXPECT_EQ(seen, (std::vector<UINT>{17, 0, 18, 1, 35, 16}));

    UIntMap empty;
    EXPECT_EQ(empty.GetStartPosition(), nullptr);
}

TEST(HashMap, NoCaseStringKeys)
{
    struct Case {
        const char* sKey;
        UINT nHash;
    } const cases[] = {
        {"", 0}, {"a", 97}, {"AB", 97 * 33 + 98}, {"\xC8", 0xFFFFFFC8u},  // bytes count as signed
    };
    for (const Case& c : cases) {
        // The hash is h * 33 + character over the lowercased text, starting from 0, so "AB" gives
        // 97 * 33 + 98. 0xC8 is taken as the signed char -56, which gives 0xFFFFFFC8.
        EXPECT_EQ(BX_NoCaseTraitsA::Hash(c.sKey), c.nHash) << c.sKey;
    }

    BX_HashMap<CStringA, int, BX_NoCaseTraitsA> map;
    map["Camera"] = 3;
    int nValue = 0;
    EXPECT_TRUE(map.Lookup("cAMERA", nValue));
    EXPECT_EQ(nValue, 3);
    // Keys that differ only in case update the existing entry instead of adding one.
    map["CAMERA"] = 4;
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_TRUE(map.RemoveKey("camera"));
}

TEST(List, AddTailKeepsOrderAndSpansBlocks)
{
    BX_List<CStringW> list;
    for (int i = 0; i < 23; ++i) {
        CStringW s;
        s.Format(L"item %d", i);
        list.AddTail(s);
    }
    EXPECT_EQ(list.GetCount(), 23);
    int i = 0;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr; ++i) {
        CStringW sExpected;
        sExpected.Format(L"item %d", i);
        EXPECT_EQ(list.GetNext(pos), sExpected);
    }
    EXPECT_EQ(i, 23);
    EXPECT_EQ(list.GetTail(), L"item 22");
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    // RemoveAll returns the node blocks as well as the elements.
    EXPECT_FALSE(list.HasBlocks());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(List, FreeingTheLastNodeLeavesNoBlocks)
{
    Tracked::s_nAlive = 0;
    {
        BX_List<Tracked> list;
        Tracked t;
        for (int i = 0; i < 12; ++i) {
            t.nValue = i;
            list.AddTail(t);
        }
        // There are 12 copies in the list plus the local t, which makes 13.
        EXPECT_EQ(Tracked::s_nAlive, 13);

        // Remove from the middle, head and tail; the rest stays linked both ways.
        list.RemoveAt(list.Find(t));  // value 11: the tail
        t.nValue = 5;
        list.RemoveAt(list.Find(t));
        list.RemoveHead();
        // 12 entries minus values 11, 5 and 0 leaves 9.
        EXPECT_EQ(list.GetCount(), 9);
        std::vector<int> forward;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            forward.push_back(list.GetNext(pos).nValue);
        }
        EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10}));
        std::vector<int> backward;
        for (POSITION pos = list.GetTailPosition(); pos != nullptr;) {
            backward.insert(backward.begin(), list.GetPrev(pos).nValue);
        }
        EXPECT_EQ(backward, forward);

        while (!list.IsEmpty()) {
            list.RemoveTail();
        }
        EXPECT_FALSE(list.HasBlocks());
        // Only the local t is still alive once the list is empty.
        EXPECT_EQ(Tracked::s_nAlive, 1);

        list.AddTail(t);  // works again after the blocks went
        EXPECT_EQ(list.GetHead().nValue, 5);
    }
    EXPECT_EQ(Tracked::s_nAlive, 0);
}

TEST(List, NewNodeHandsOutZeroedDefaultElements)
{
    BX_List<int> list;
    BX_List<int>::CNode* pFirst = list.NewNode(nullptr, nullptr);
    BX_List<int>::CNode* pSecond = list.NewNode(pFirst, nullptr);
    // Nodes come from one block in address order, and NewNode links the second one after the
    // first.
    EXPECT_EQ(pSecond, pFirst + 1);
    EXPECT_EQ(pSecond->pPrev, pFirst);
    EXPECT_EQ(pFirst->data, 0);
    EXPECT_EQ(list.GetCount(), 2);
    list.FreeNode(pSecond);
    list.FreeNode(pFirst);
    // Each FreeNode lowers the count, and freeing the last node returns the block.
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.HasBlocks());
}

TEST(Array, GrowthFollowsGrowByOrAnEighthOfTheSize)
{
    struct Case {
        int nInitial;
        int nGrowBy;
        int nNewSize;
        int nExpectedMax;
    } const cases[] = {
        {0, -1, 1, 1},  // no storage: exactly what is asked
        {0, -1, 37, 37},
        {100, -1, 101, 112},        // 100 / 8
        {10000, -1, 10001, 11024},  // limited to 1024
        {8, -1, 9, 12},             // at least 4
        {30, -1, 31, 34},
        {10, 5, 11, 15},     // the recorded grow-by
        {10, -1, 200, 200},  // a jump beyond max + grow
        {10, -1, 10, 10},    // within the storage: no growth
    };
    // Growth adds the recorded grow-by or, when that is -1, the current size / 8, clamped to
    // between 4 and 1024. So 100 becomes 100 + 12 = 112, 8 becomes 8 + 4 = 12, and 10000 becomes
    // 10000 + 1024. A request larger than max plus growth is taken exactly.
    for (const Case& c : cases) {
        BX_Array<int> array;
        if (c.nInitial > 0) {
            array.SetSize(c.nInitial, c.nGrowBy);
            EXPECT_EQ(array.GetMaxSize(), c.nInitial);
        }
        array.SetSize(c.nNewSize);
        EXPECT_EQ(array.GetSize(), c.nNewSize);
        EXPECT_EQ(array.GetMaxSize(), c.nExpectedMax) << c.nInitial << " -> " << c.nNewSize;
    }

    BX_Array<int> added;
    added.SetSize(100);
    // Add returns the new element's index; growing from 100 gives 112 as the capacity.
    EXPECT_EQ(added.Add(5), 100);
    EXPECT_EQ(added.m_nMaxSize, 112);
    EXPECT_EQ(added[100], 5);
    EXPECT_EQ(added[99], 0);  // zero filled
}

TEST(Array, ShrinkKeepsStorageAndZeroFreesIt)
{
    Tracked::s_nAlive = 0;
    {
        BX_Array<Tracked> array;
        array.SetSize(20);
        EXPECT_EQ(Tracked::s_nAlive, 20);
        EXPECT_EQ(array[19].nValue, -7);
        Tracked* pData = array.GetData();
        // Shrinking destroys the trailing elements but keeps the storage and the capacity of 20.
        array.SetSize(5);
        EXPECT_EQ(Tracked::s_nAlive, 5);
        EXPECT_EQ(array.GetData(), pData);
        EXPECT_EQ(array.GetMaxSize(), 20);
        array.SetSize(12);  // within the storage again
        EXPECT_EQ(Tracked::s_nAlive, 12);
        EXPECT_EQ(array.GetData(), pData);
        // A size of 0 destroys everything and frees the storage.
        array.SetSize(0);
        EXPECT_EQ(Tracked::s_nAlive, 0);
        EXPECT_EQ(array.GetData(), nullptr);
        EXPECT_EQ(array.GetMaxSize(), 0);
        array.SetSize(3);
    }
    EXPECT_EQ(Tracked::s_nAlive, 0);  // the destructor destroys what is left
}

TEST(Array, ElementsSurviveBitwiseRelocation)
{
    BX_Array<CStringW> array;
    for (int i = 0; i < 300; ++i) {
        CStringW s;
        s.Format(L"line %d", i);
        array.Add(s);
    }
    for (int i = 0; i < 300; ++i) {
        CStringW s;
        s.Format(L"line %d", i);
        EXPECT_EQ(array[i], s);
    }
    // Adding one of its own elements while the storage moves.
    while (array.GetSize() < array.GetMaxSize()) {
        array.Add(L"filler");
    }
    // The array is full, so this Add moves the storage while its argument refers into the old
    // storage; the check shows the value arrives intact.
    array.Add(array[7]);
    EXPECT_EQ(array[array.GetUpperBound()], L"line 7");
    // Growing past the end fills the gap with default elements, here an empty string.
    array.SetAtGrow(array.GetMaxSize() + 3, array[8]);
    EXPECT_EQ(array[array.GetUpperBound()], L"line 8");
    EXPECT_TRUE(array[array.GetUpperBound() - 1].IsEmpty());
}

TEST(Array, FindCopyInsertRemove)
{
    BX_Array<int> array;
    for (int v : {4, 8, 15, 16, 23, 42, 8}) {
        array.Add(v);
    }
    struct Case {
        int nValue;
        int nStart;
        int nExpected;
    } const cases[] = {
        {8, 0, 1}, {8, 2, 6}, {8, 7, -1}, {8, -1, -1}, {99, 0, -1}, {4, 0, 0},
    };
    for (const Case& c : cases) {
        // Find returns the first index at or after the start, or -1, and a negative start also
        // gives -1.
        EXPECT_EQ(array.Find(c.nValue, c.nStart), c.nExpected) << c.nValue << "@" << c.nStart;
    }

    BX_Array<int> copy;
    copy.Add(1);
    // Copy replaces the earlier contents, so the leading 1 is gone.
    copy.Copy(array);
    ASSERT_EQ(copy.GetSize(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(copy.GetAt(i), array.GetAt(i));
    }

    // Two 5s go in at index 1, and removing index 0 leaves 5, 5, 8, 15, 16, 23, 42, 8.
    array.InsertAt(1, 5, 2);
    array.RemoveAt(0);
    EXPECT_EQ(array.GetSize(), 8);
    EXPECT_EQ(array[0], 5);
    EXPECT_EQ(array[1], 5);
    EXPECT_EQ(array[2], 8);
    EXPECT_EQ(array[7], 8);
    // Indices 8 and 9 are zero-filled on the way to index 10.
    array.SetAtGrow(10, 1);
    EXPECT_EQ(array.GetSize(), 11);
    EXPECT_EQ(array[9], 0);
}

TEST(StringArray, NewElementsAreEmptyAndFindNoCase)
{
    BX_StringArray array;
    array.SetSize(3);
    EXPECT_TRUE(array[2].IsEmpty());
    array.SetAtGrow(0, L"Chinese");
    array.SetAtGrow(1, L"English");
    array.SetAtGrow(4, L"ENGLISH");
    EXPECT_EQ(array.GetSize(), 5);
    EXPECT_TRUE(array.GetAt(3).IsEmpty());

    struct Case {
        const wchar_t* sText;
        int nStart;
        int nExpected;
    } const cases[] = {
        {L"english", 0, 1},   {L"english", 2, 4},  {L"CHINESE", 0, 0}, {L"", 0, 2},
        {L"english", -1, -1}, {L"english", 5, -1}, {L"french", 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(array.FindNoCase(c.sText, c.nStart), c.nExpected) << c.nStart;
    }
    EXPECT_EQ(array.Find(L"english"), -1);  // Find is exact
    EXPECT_EQ(array.Find(L"English"), 1);

    CStringW sCopy = array.GetAt(0);
    sCopy += L"!";
    // Editing the copy leaves the stored string unchanged, and so does shrinking the array
    // afterwards.
    EXPECT_EQ(array[0], L"Chinese");  // GetAt hands out a copy
    array.SetSize(1);
    EXPECT_EQ(array.GetSize(), 1);
    EXPECT_EQ(sCopy, L"Chinese!");
}
