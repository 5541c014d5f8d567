#include "BX_Plex.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <new>

BX_Plex* BX_Plex::Create(BX_Plex*& pHead, UINT nMax, UINT cbElement)
{
    BX_ASSERT(nMax > 0 && cbElement > 0);
    const size_t cbData = static_cast<size_t>(nMax) * cbElement;
    if ((cbElement != 0 && cbData / cbElement != nMax) ||
        cbData > static_cast<size_t>(-1) - sizeof(BX_Plex)) {
        throw std::bad_alloc();  // the block cannot be sized: treat as exhaustion
    }
    BX_Plex* pBlock = static_cast<BX_Plex*>(::operator new(sizeof(BX_Plex) + cbData));
    pBlock->pNext = pHead;
    pHead = pBlock;
    return pBlock;
}

void BX_Plex::FreeDataChain()
{
    BX_Plex* pBlock = this;
    while (pBlock != nullptr) {
        BX_Plex* pNext = pBlock->pNext;
        ::operator delete(static_cast<void*>(pBlock));
        pBlock = pNext;
    }
}

void BX_WarnUnreasonableHashKey()
{
    // Written as raw bytes to the runtime's standard output, after anything it still buffers; the
    // stream is switched to binary for the write so the line ends exactly in CR LF.
    static const char sLine[] = "warning: unreasonable hash key!\r\n";
    std::fflush(stdout);
    const int fd = ::_fileno(stdout);
    if (fd < 0) {
        return;  // a program without a console has no standard output
    }
    const int nOldMode = ::_setmode(fd, _O_BINARY);
    ::_write(fd, sLine, sizeof(sLine) - 1);
    if (nOldMode != -1) {
        ::_setmode(fd, nOldMode);
    }
}
