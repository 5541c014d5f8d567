// Block allocator and the container templates built on it.
//
// Contract:
// - BX_Plex: a block is one link word followed by room for nMax elements; a container keeps its
//   own chain of blocks and frees them all together.
// - BX_HashMap<KEY, VALUE, TRAITS>: chained hash map. The bucket table is made on first need
//   (operator[]) or by InitHashTable; entries come from plex blocks and are recycled through a free
//   list. When removal empties the map, its table and blocks are freed (the recorded table size
//   stays). Every entry visited beyond the 30th in one lookup walk writes
//   "warning: unreasonable hash key!\r\n" to standard output: a long chain is reported, not
//   refused. The key's hash and equality come from TRAITS; the default traits call HashKey<KEY> and
//   operator==, so a key type gets its own hash by specialising
//       template <> inline UINT HashKey<MyKey>(const MyKey& key) { ... }
// - BX_List<TYPE>: doubly linked list with the same block and free-list scheme; a list emptied by
//   FreeNode/RemoveAt frees its blocks.
// - BX_Array<TYPE>: growable contiguous array; grows by the grow-by, or by size / 8 limited to
//   4..1024 when the grow-by is 0.
// - Elements are created by zero fill and default construction (ConstructElements) and relocated
//   bitwise: element types must tolerate being moved with memmove (our strings and records do).
// - Pointer values are never deleted by a container; their owners free the objects.
// - No locking: a container is used by one thread at a time. Memory exhaustion ends the program.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "BX_Assert.h"

// Opaque iteration position of the maps and lists (null: none / at the end).
struct BX_PositionTag;
typedef BX_PositionTag* POSITION;

// Prints the long-chain warning line to standard output.
void BX_WarnUnreasonableHashKey();

struct BX_Plex {
    BX_Plex* pNext;  // the next block of the owner's chain

    void* data() { return this + 1; }

    // Allocates a block with room for nMax * cbElement bytes after the link word and makes it the
    // new head of the chain.
    static BX_Plex* Create(BX_Plex*& pHead, UINT nMax, UINT cbElement);
    // Frees this block and every block after it.
    void FreeDataChain();
};

// Zero fill, then default construction; for plain types (integers, pointers) only the zero fill.
template <class TYPE>
inline void ConstructElements(TYPE* pElements, int nCount)
{
    if (nCount <= 0) {
        return;
    }
    std::memset(static_cast<void*>(pElements), 0, static_cast<size_t>(nCount) * sizeof(TYPE));
    if constexpr (!std::is_trivially_default_constructible<TYPE>::value) {
        for (int i = 0; i < nCount; ++i) {
            ::new (static_cast<void*>(pElements + i)) TYPE;
        }
    }
}

template <class TYPE>
inline void DestructElements(TYPE* pElements, int nCount)
{
    if constexpr (!std::is_trivially_destructible<TYPE>::value) {
        for (int i = 0; i < nCount; ++i) {
            pElements[i].~TYPE();
        }
    } else {
        (void)pElements;
        (void)nCount;
    }
}

// Hash of a map key. Integers and pointers hash to themselves; other key types specialise it.
template <class KEY>
inline UINT HashKey(const KEY& key)
{
    if constexpr (std::is_pointer<KEY>::value) {
        return static_cast<UINT>(reinterpret_cast<UINT_PTR>(key));
    } else {
        static_assert(std::is_integral<KEY>::value || std::is_enum<KEY>::value,
                      "specialise HashKey for this key type");
        return static_cast<UINT>(key);
    }
}

template <class KEY>
struct BX_HashTraits {
    static UINT Hash(const KEY& key) { return HashKey<KEY>(key); }
    static bool Equal(const KEY& a, const KEY& b) { return a == b; }
};

template <class KEY, class VALUE, class TRAITS = BX_HashTraits<KEY>>
class BX_HashMap {
public:
    struct CAssoc {
        CAssoc* pNext;    // next entry of the same chain, or of the free list
        UINT nHashValue;  // bucket index the entry lies in
        KEY key;
        VALUE value;
    };

    explicit BX_HashMap(int nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10)
    {
        BX_ASSERT(nBlockSize > 0);
    }
    ~BX_HashMap() { RemoveAll(); }
    BX_HashMap(const BX_HashMap&) = delete;
    BX_HashMap& operator=(const BX_HashMap&) = delete;

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    bool HasHashTable() const { return m_pHashTable != nullptr; }
    int GetBlockSize() const { return m_nBlockSize; }

    // Frees the current bucket table, allocates a zeroed one of nHashSize buckets when bAllocNow,
    // and records the size. Meant for an empty map; entries already present are moved into the new
    // table rather than lost.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE)
    {
        BX_ASSERT(m_nCount == 0);
        BX_ASSERT(nHashSize > 0);
        if (nHashSize == 0) {
            return;
        }
        CAssoc* pEntries = DetachEntries();
        delete[] m_pHashTable;
        m_pHashTable = nullptr;
        m_nHashTableSize = nHashSize;
        if (bAllocNow || pEntries != nullptr) {
            AllocTable();
        }
        while (pEntries != nullptr) {
            CAssoc* pNext = pEntries->pNext;
            const UINT nBucket = TRAITS::Hash(pEntries->key) % m_nHashTableSize;
            pEntries->nHashValue = nBucket;
            pEntries->pNext = m_pHashTable[nBucket];
            m_pHashTable[nBucket] = pEntries;
            pEntries = pNext;
        }
    }

    BOOL Lookup(const KEY& key, VALUE& rValue) const
    {
        UINT nBucket = 0;
        const CAssoc* pAssoc = GetAssocAt(key, nBucket);
        if (pAssoc == nullptr) {
            return FALSE;
        }
        rValue = pAssoc->value;
        return TRUE;
    }

    // The entry's value, or null when the key is absent.
    VALUE* PLookup(const KEY& key)
    {
        UINT nBucket = 0;
        CAssoc* pAssoc = GetAssocAt(key, nBucket);
        return pAssoc ? &pAssoc->value : nullptr;
    }

    // The key's value slot; an absent key gets a new entry with a default-constructed value.
    VALUE& operator[](const KEY& key)
    {
        UINT nBucket = 0;
        CAssoc* pAssoc = GetAssocAt(key, nBucket);
        if (pAssoc == nullptr) {
            if (m_pHashTable == nullptr) {
                AllocTable();
            }
            pAssoc = NewAssoc();
            pAssoc->key = key;
            pAssoc->nHashValue = nBucket;
            pAssoc->pNext = m_pHashTable[nBucket];
            m_pHashTable[nBucket] = pAssoc;
        }
        return pAssoc->value;
    }

    void SetAt(const KEY& key, const VALUE& value) { (*this)[key] = value; }

    BOOL RemoveKey(const KEY& key)
    {
        if (m_pHashTable == nullptr) {
            return FALSE;
        }
        CAssoc** ppPrev = &m_pHashTable[TRAITS::Hash(key) % m_nHashTableSize];
        for (CAssoc* pAssoc = *ppPrev; pAssoc != nullptr; pAssoc = pAssoc->pNext) {
            if (TRAITS::Equal(pAssoc->key, key)) {
                *ppPrev = pAssoc->pNext;
                FreeAssoc(pAssoc);
                return TRUE;
            }
            ppPrev = &pAssoc->pNext;
        }
        return FALSE;
    }

    // Destroys every key and value and frees the table and all blocks; the recorded table size
    // stays for the next insertion.
    void RemoveAll()
    {
        if (m_pHashTable != nullptr) {
            for (UINT i = 0; i < m_nHashTableSize; ++i) {
                for (CAssoc* pAssoc = m_pHashTable[i]; pAssoc != nullptr; pAssoc = pAssoc->pNext) {
                    pAssoc->key.~KEY();
                    pAssoc->value.~VALUE();
                }
            }
            delete[] m_pHashTable;
            m_pHashTable = nullptr;
        }
        m_nCount = 0;
        m_pFreeList = nullptr;
        if (m_pBlocks != nullptr) {
            m_pBlocks->FreeDataChain();
            m_pBlocks = nullptr;
        }
    }

    // Iteration: buckets in index order, each chain from its head.
    POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(FirstFrom(0)); }

    void GetNextAssoc(POSITION& rPos, KEY& rKey, VALUE& rValue) const
    {
        CAssoc* pAssoc = reinterpret_cast<CAssoc*>(rPos);
        BX_ASSERT(pAssoc != nullptr);
        if (pAssoc == nullptr) {
            return;
        }
        rKey = pAssoc->key;
        rValue = pAssoc->value;
        CAssoc* pNext = pAssoc->pNext;
        if (pNext == nullptr) {
            pNext = FirstFrom(pAssoc->nHashValue + 1);
        }
        rPos = reinterpret_cast<POSITION>(pNext);
    }

    // The key's entry or null; nBucket always receives the key's bucket index. Counts the entries
    // visited and reports a chain walk longer than 30 entries.
    CAssoc* GetAssocAt(const KEY& key, UINT& nBucket) const
    {
        nBucket = TRAITS::Hash(key) % m_nHashTableSize;
        if (m_pHashTable == nullptr) {
            return nullptr;
        }
        int nVisited = 0;
        for (CAssoc* pAssoc = m_pHashTable[nBucket]; pAssoc != nullptr; pAssoc = pAssoc->pNext) {
            if (++nVisited > 30) {
                BX_WarnUnreasonableHashKey();
            }
            if (TRAITS::Equal(pAssoc->key, key)) {
                return pAssoc;
            }
        }
        return nullptr;
    }

    // Takes a spare entry (a new block when none is left) with a default key and value. The entry
    // is not linked into the table: the caller links it.
    CAssoc* NewAssoc()
    {
        if (m_pFreeList == nullptr) {
            BX_Plex* pBlock = BX_Plex::Create(m_pBlocks, static_cast<UINT>(m_nBlockSize),
                                              static_cast<UINT>(sizeof(CAssoc)));
            CAssoc* pAssoc = static_cast<CAssoc*>(pBlock->data()) + (m_nBlockSize - 1);
            for (int i = m_nBlockSize - 1; i >= 0; --i, --pAssoc) {
                pAssoc->pNext = m_pFreeList;
                m_pFreeList = pAssoc;
            }
        }
        CAssoc* pAssoc = m_pFreeList;
        m_pFreeList = m_pFreeList->pNext;
        ++m_nCount;
        ConstructElements<KEY>(&pAssoc->key, 1);
        ConstructElements<VALUE>(&pAssoc->value, 1);
        return pAssoc;
    }

    // Destroys an entry's key and value and returns it to the free list. The entry must already
    // be unlinked from its chain. The last entry's removal frees the table and blocks.
    void FreeAssoc(CAssoc* pAssoc)
    {
        pAssoc->key.~KEY();
        pAssoc->value.~VALUE();
        pAssoc->pNext = m_pFreeList;
        m_pFreeList = pAssoc;
        --m_nCount;
        BX_ASSERT(m_nCount >= 0);
        if (m_nCount <= 0) {
            RemoveAll();
        }
    }

private:
    void AllocTable()
    {
        m_pHashTable = new CAssoc*[m_nHashTableSize];
        std::memset(m_pHashTable, 0, sizeof(CAssoc*) * m_nHashTableSize);
    }

    CAssoc* FirstFrom(UINT nBucket) const
    {
        if (m_pHashTable == nullptr) {
            return nullptr;
        }
        for (; nBucket < m_nHashTableSize; ++nBucket) {
            if (m_pHashTable[nBucket] != nullptr) {
                return m_pHashTable[nBucket];
            }
        }
        return nullptr;
    }

    // Unhooks every entry from the table into one chain (for rehashing).
    CAssoc* DetachEntries()
    {
        CAssoc* pAll = nullptr;
        if (m_pHashTable != nullptr) {
            for (UINT i = 0; i < m_nHashTableSize; ++i) {
                CAssoc* pAssoc = m_pHashTable[i];
                while (pAssoc != nullptr) {
                    CAssoc* pNext = pAssoc->pNext;
                    pAssoc->pNext = pAll;
                    pAll = pAssoc;
                    pAssoc = pNext;
                }
                m_pHashTable[i] = nullptr;
            }
        }
        return pAll;
    }

    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    int m_nCount = 0;
    CAssoc* m_pFreeList = nullptr;
    BX_Plex* m_pBlocks = nullptr;
    int m_nBlockSize;
};

template <class TYPE>
class BX_List {
public:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

    explicit BX_List(int nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10)
    {
        BX_ASSERT(nBlockSize > 0);
    }
    ~BX_List() { RemoveAll(); }
    BX_List(const BX_List&) = delete;
    BX_List& operator=(const BX_List&) = delete;

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    bool HasBlocks() const { return m_pBlocks != nullptr; }

    TYPE& GetHead() { return m_pNodeHead->data; }
    const TYPE& GetHead() const { return m_pNodeHead->data; }
    TYPE& GetTail() { return m_pNodeTail->data; }
    const TYPE& GetTail() const { return m_pNodeTail->data; }

    POSITION AddTail(const TYPE& element)
    {
        CNode* pNode = NewNode(m_pNodeTail, nullptr);
        pNode->data = element;
        if (m_pNodeTail != nullptr) {
            m_pNodeTail->pNext = pNode;
        } else {
            m_pNodeHead = pNode;
        }
        m_pNodeTail = pNode;
        return reinterpret_cast<POSITION>(pNode);
    }

    POSITION AddHead(const TYPE& element)
    {
        CNode* pNode = NewNode(nullptr, m_pNodeHead);
        pNode->data = element;
        if (m_pNodeHead != nullptr) {
            m_pNodeHead->pPrev = pNode;
        } else {
            m_pNodeTail = pNode;
        }
        m_pNodeHead = pNode;
        return reinterpret_cast<POSITION>(pNode);
    }

    POSITION GetHeadPosition() const { return reinterpret_cast<POSITION>(m_pNodeHead); }
    POSITION GetTailPosition() const { return reinterpret_cast<POSITION>(m_pNodeTail); }

    // The element at rPos; rPos moves to the next (or previous) node, null at the end.
    TYPE& GetNext(POSITION& rPos)
    {
        CNode* pNode = reinterpret_cast<CNode*>(rPos);
        rPos = reinterpret_cast<POSITION>(pNode->pNext);
        return pNode->data;
    }
    const TYPE& GetNext(POSITION& rPos) const
    {
        const CNode* pNode = reinterpret_cast<const CNode*>(rPos);
        rPos = reinterpret_cast<POSITION>(pNode->pNext);
        return pNode->data;
    }
    TYPE& GetPrev(POSITION& rPos)
    {
        CNode* pNode = reinterpret_cast<CNode*>(rPos);
        rPos = reinterpret_cast<POSITION>(pNode->pPrev);
        return pNode->data;
    }
    const TYPE& GetPrev(POSITION& rPos) const
    {
        const CNode* pNode = reinterpret_cast<const CNode*>(rPos);
        rPos = reinterpret_cast<POSITION>(pNode->pPrev);
        return pNode->data;
    }
    TYPE& GetAt(POSITION pos) { return reinterpret_cast<CNode*>(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return reinterpret_cast<const CNode*>(pos)->data; }

    // The first position from the one after pStartAfter (or the head) whose element equals value.
    POSITION Find(const TYPE& value, POSITION pStartAfter = nullptr) const
    {
        const CNode* pNode =
            pStartAfter ? reinterpret_cast<const CNode*>(pStartAfter)->pNext : m_pNodeHead;
        for (; pNode != nullptr; pNode = pNode->pNext) {
            if (pNode->data == value) {
                return reinterpret_cast<POSITION>(const_cast<CNode*>(pNode));
            }
        }
        return nullptr;
    }

    // Unlinks and frees the node at pos.
    void RemoveAt(POSITION pos)
    {
        CNode* pNode = reinterpret_cast<CNode*>(pos);
        BX_ASSERT(pNode != nullptr);
        if (pNode == nullptr) {
            return;
        }
        if (pNode == m_pNodeHead) {
            m_pNodeHead = pNode->pNext;
        } else {
            pNode->pPrev->pNext = pNode->pNext;
        }
        if (pNode == m_pNodeTail) {
            m_pNodeTail = pNode->pPrev;
        } else {
            pNode->pNext->pPrev = pNode->pPrev;
        }
        FreeNode(pNode);
    }

    TYPE RemoveHead()
    {
        TYPE value = m_pNodeHead->data;
        RemoveAt(reinterpret_cast<POSITION>(m_pNodeHead));
        return value;
    }

    TYPE RemoveTail()
    {
        TYPE value = m_pNodeTail->data;
        RemoveAt(reinterpret_cast<POSITION>(m_pNodeTail));
        return value;
    }

    // Destroys every element from head to tail, empties the list and frees all blocks.
    void RemoveAll()
    {
        for (CNode* pNode = m_pNodeHead; pNode != nullptr; pNode = pNode->pNext) {
            pNode->data.~TYPE();
        }
        m_nCount = 0;
        m_pNodeHead = nullptr;
        m_pNodeTail = nullptr;
        m_pFreeList = nullptr;
        if (m_pBlocks != nullptr) {
            m_pBlocks->FreeDataChain();
            m_pBlocks = nullptr;
        }
    }

    // Takes a spare node with the two links stored and a default element. The neighbours are not
    // touched: the caller links the node in.
    CNode* NewNode(CNode* pPrev, CNode* pNext)
    {
        if (m_pFreeList == nullptr) {
            BX_Plex* pBlock = BX_Plex::Create(m_pBlocks, static_cast<UINT>(m_nBlockSize),
                                              static_cast<UINT>(sizeof(CNode)));
            CNode* pNode = static_cast<CNode*>(pBlock->data()) + (m_nBlockSize - 1);
            for (int i = m_nBlockSize - 1; i >= 0; --i, --pNode) {
                pNode->pNext = m_pFreeList;
                m_pFreeList = pNode;
            }
        }
        CNode* pNode = m_pFreeList;
        m_pFreeList = m_pFreeList->pNext;
        pNode->pPrev = pPrev;
        pNode->pNext = pNext;
        ++m_nCount;
        ConstructElements<TYPE>(&pNode->data, 1);
        return pNode;
    }

    // Destroys the node's element and returns it to the free list; the node must be unlinked
    // already. When the count reaches 0 the list is cleared and its blocks freed.
    void FreeNode(CNode* pNode)
    {
        pNode->data.~TYPE();
        pNode->pNext = m_pFreeList;
        m_pFreeList = pNode;
        --m_nCount;
        BX_ASSERT(m_nCount >= 0);
        if (m_nCount <= 0) {
            // The elements are all destroyed: forget the links before the blocks go.
            m_pNodeHead = nullptr;
            m_pNodeTail = nullptr;
            RemoveAll();
        }
    }

private:
    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    int m_nCount = 0;
    CNode* m_pFreeList = nullptr;
    BX_Plex* m_pBlocks = nullptr;
    int m_nBlockSize;
};

template <class TYPE>
class BX_Array {
public:
    BX_Array() = default;
    ~BX_Array()
    {
        if (m_pData != nullptr) {
            DestructElements<TYPE>(m_pData, m_nSize);
            ::operator delete(static_cast<void*>(m_pData));
        }
    }
    BX_Array(const BX_Array&) = delete;
    BX_Array& operator=(const BX_Array&) = delete;

    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    int GetUpperBound() const { return m_nSize - 1; }
    int GetMaxSize() const { return m_nMaxSize; }
    int GetGrowBy() const { return m_nGrowBy; }
    bool IsEmpty() const { return m_nSize == 0; }
    TYPE* GetData() { return m_pData; }
    const TYPE* GetData() const { return m_pData; }

    // No range checks: callers keep the index within the size.
    TYPE GetAt(int nIndex) const { return m_pData[nIndex]; }
    TYPE& ElementAt(int nIndex) { return m_pData[nIndex]; }
    const TYPE& ElementAt(int nIndex) const { return m_pData[nIndex]; }
    void SetAt(int nIndex, const TYPE& element) { m_pData[nIndex] = element; }
    TYPE& operator[](int nIndex) { return m_pData[nIndex]; }
    const TYPE& operator[](int nIndex) const { return m_pData[nIndex]; }

    void RemoveAll() { SetSize(0); }

    void SetSize(int nNewSize, int nGrowBy = -1)
    {
        BX_ASSERT(nNewSize >= 0);
        if (nNewSize < 0) {
            return;
        }
        if (nGrowBy != -1) {
            m_nGrowBy = nGrowBy;
        }
        if (nNewSize == 0) {
            if (m_pData != nullptr) {
                DestructElements<TYPE>(m_pData, m_nSize);
                ::operator delete(static_cast<void*>(m_pData));
                m_pData = nullptr;
            }
            m_nSize = m_nMaxSize = 0;
        } else if (m_pData == nullptr) {
            m_pData = Allocate(nNewSize);
            ConstructElements<TYPE>(m_pData, nNewSize);
            m_nSize = m_nMaxSize = nNewSize;
        } else if (nNewSize <= m_nMaxSize) {
            if (nNewSize > m_nSize) {
                ConstructElements<TYPE>(m_pData + m_nSize, nNewSize - m_nSize);
            } else if (m_nSize > nNewSize) {
                DestructElements<TYPE>(m_pData + nNewSize, m_nSize - nNewSize);
            }
            m_nSize = nNewSize;
        } else {
            int nGrow = m_nGrowBy;
            if (nGrow == 0) {
                nGrow = m_nSize / 8;
                nGrow = nGrow < 4 ? 4 : (nGrow > 1024 ? 1024 : nGrow);
            }
            int nNewMax = m_nMaxSize + nGrow;
            if (nNewSize > nNewMax || nNewMax < m_nMaxSize) {
                nNewMax = nNewSize;
            }
            TYPE* pNewData = Allocate(nNewMax);
            std::memmove(static_cast<void*>(pNewData), static_cast<const void*>(m_pData),
                         static_cast<size_t>(m_nSize) * sizeof(TYPE));
            ConstructElements<TYPE>(pNewData + m_nSize, nNewSize - m_nSize);
            ::operator delete(static_cast<void*>(m_pData));
            m_pData = pNewData;
            m_nSize = nNewSize;
            m_nMaxSize = nNewMax;
        }
    }

    void SetAtGrow(int nIndex, const TYPE& element)
    {
        BX_ASSERT(nIndex >= 0);
        if (nIndex < 0) {
            return;
        }
        if (nIndex >= m_nSize) {
            if (nIndex >= m_nMaxSize && IsOwnElement(&element)) {
                // Growing moves the storage: keep the element alive across it.
                TYPE copy(element);
                SetSize(nIndex + 1);
                m_pData[nIndex] = copy;
                return;
            }
            SetSize(nIndex + 1);
        }
        m_pData[nIndex] = element;
    }

    int Add(const TYPE& element)
    {
        const int nIndex = m_nSize;
        SetAtGrow(nIndex, element);
        return nIndex;
    }

    void Copy(const BX_Array& source)
    {
        if (this == &source) {
            return;
        }
        SetSize(source.m_nSize);
        for (int i = 0; i < source.m_nSize; ++i) {
            m_pData[i] = source.m_pData[i];
        }
    }

    // The first index from nStart on whose element equals the given one; -1 when none or when
    // nStart lies outside the array.
    int Find(const TYPE& element, int nStart = 0) const
    {
        if (nStart < 0 || nStart >= m_nSize) {
            return -1;
        }
        for (int i = nStart; i < m_nSize; ++i) {
            if (m_pData[i] == element) {
                return i;
            }
        }
        return -1;
    }

    // Inserts nCount copies of element before nIndex (at the end when nIndex >= size).
    void InsertAt(int nIndex, const TYPE& element, int nCount = 1)
    {
        BX_ASSERT(nIndex >= 0 && nCount > 0);
        if (nIndex < 0 || nCount <= 0) {
            return;
        }
        TYPE copy(element);  // element may live in this array
        const int nOldSize = m_nSize;
        if (nIndex >= nOldSize) {
            SetSize(nIndex + nCount);
        } else {
            SetSize(nOldSize + nCount);
            // The new tail elements were constructed by SetSize: destroy them, shift bitwise and
            // construct the gap afresh.
            DestructElements<TYPE>(m_pData + nOldSize, nCount);
            std::memmove(static_cast<void*>(m_pData + nIndex + nCount),
                         static_cast<const void*>(m_pData + nIndex),
                         static_cast<size_t>(nOldSize - nIndex) * sizeof(TYPE));
            ConstructElements<TYPE>(m_pData + nIndex, nCount);
        }
        for (int i = 0; i < nCount; ++i) {
            m_pData[nIndex + i] = copy;
        }
    }

    // Removes nCount elements from nIndex on; the storage stays.
    void RemoveAt(int nIndex, int nCount = 1)
    {
        BX_ASSERT(nIndex >= 0 && nCount >= 0 && nIndex + nCount <= m_nSize);
        if (nIndex < 0 || nCount <= 0 || nIndex + nCount > m_nSize) {
            return;
        }
        DestructElements<TYPE>(m_pData + nIndex, nCount);
        const int nMove = m_nSize - (nIndex + nCount);
        if (nMove > 0) {
            std::memmove(static_cast<void*>(m_pData + nIndex),
                         static_cast<const void*>(m_pData + nIndex + nCount),
                         static_cast<size_t>(nMove) * sizeof(TYPE));
        }
        m_nSize -= nCount;
    }

    // Read directly by callers, as the array's public layout.
    TYPE* m_pData = nullptr;
    int m_nSize = 0;
    int m_nMaxSize = 0;
    int m_nGrowBy = 0;

private:
    static TYPE* Allocate(int nCount)
    {
        if (static_cast<size_t>(nCount) > static_cast<size_t>(-1) / sizeof(TYPE)) {
            throw std::bad_alloc();
        }
        return static_cast<TYPE*>(::operator new(static_cast<size_t>(nCount) * sizeof(TYPE)));
    }

    bool IsOwnElement(const TYPE* p) const
    {
        return m_pData != nullptr && p >= m_pData && p < m_pData + m_nMaxSize;
    }
};
