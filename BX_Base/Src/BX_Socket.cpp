/*
 * Owns one Winsock socket kept as UINT_PTR, where kNoSocket means none. Close is used by the
 * destructor and by Attach; it closes the socket at most once and answers 0 or -1. The constructor
 * only stores the two shorts and inet_addr's parse of the address.
 */
#include <winsock2.h>

#include "BX_Socket.h"

static_assert(sizeof(SOCKET) == sizeof(UINT_PTR), "the socket is kept as UINT_PTR");

BX_Socket::BX_Socket(short nFirst, const char* pszAddress, short nSecond)
    : m_nFirst(nFirst),
      m_nSecond(nSecond),
      m_ulAddress(::inet_addr(pszAddress ? pszAddress : "")),
      m_socket(kNoSocket)
{
}

BX_Socket::~BX_Socket()
{
    Close();
}

int BX_Socket::Close()
{
    if (m_socket == kNoSocket) {
        return 0;
    }
    const int nResult = ::closesocket(static_cast<SOCKET>(m_socket));
    m_socket = kNoSocket;
    return nResult == 0 ? 0 : -1;
}

void BX_Socket::Attach(UINT_PTR socket)
{
    Close();
    m_socket = socket;
}
