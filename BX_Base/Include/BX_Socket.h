// Holder of one socket with two 16-bit settings and an IPv4 address. The destructor closes the
// socket. Winsock's headers stay in the source: the socket is kept as its integer value.
#pragma once

#include <windows.h>

class BX_Socket {
public:
    // pszAddress in dotted form, converted by inet_addr (network order); null counts as empty.
    BX_Socket(short nFirst, const char* pszAddress, short nSecond);
    virtual ~BX_Socket();
    BX_Socket(const BX_Socket&) = delete;
    BX_Socket& operator=(const BX_Socket&) = delete;

    // 0 when there is no socket or it was closed; -1 when closesocket failed (the socket is
    // forgotten either way).
    int Close();

    // Takes ownership of an open socket (closing any socket held before).
    void Attach(UINT_PTR socket);
    bool HasSocket() const { return m_socket != kNoSocket; }
    short GetFirst() const { return m_nFirst; }
    short GetSecond() const { return m_nSecond; }
    unsigned long GetAddress() const { return m_ulAddress; }

private:
    static constexpr UINT_PTR kNoSocket = ~static_cast<UINT_PTR>(0);

    short m_nFirst;
    short m_nSecond;
    unsigned long m_ulAddress;
    UINT_PTR m_socket;
};
