/*
 * Computes the MD5 digest of a memory block through the Windows CryptoAPI and writes it as 32
 * lowercase hex characters plus a terminator. Two scoped wrappers, a provider context and a hash
 * object, release their handles when they leave scope. A failed acquire leaves a zero handle,
 * which the hash wrapper turns into a zero hash, so Md5HexDigest needs only one check. Each call
 * builds both wrappers, feeds the data, reads the 16-byte value and formats it with Md5ToHex.
 */
#include "BX_Md5.h"

#include <windows.h>
#include <wincrypt.h>

namespace {

class CryptProvider {
public:
    CryptProvider()
    {
        // A verify-only context holds no stored keys, which is enough for hashing, and the silent
        // flag rules out any prompt.
        if (!::CryptAcquireContextW(&m_hProv, nullptr, nullptr, PROV_RSA_FULL,
                                    CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
            m_hProv = 0;
        }
    }
    ~CryptProvider()
    {
        if (m_hProv != 0) {
            ::CryptReleaseContext(m_hProv, 0);
        }
    }
    CryptProvider(const CryptProvider&) = delete;
    CryptProvider& operator=(const CryptProvider&) = delete;
    HCRYPTPROV Get() const { return m_hProv; }

private:
    HCRYPTPROV m_hProv = 0;
};

class CryptHash {
public:
    CryptHash(HCRYPTPROV hProv, ALG_ID alg)
    {
        if (hProv == 0 || !::CryptCreateHash(hProv, alg, 0, 0, &m_hHash)) {
            m_hHash = 0;
        }
    }
    ~CryptHash()
    {
        if (m_hHash != 0) {
            ::CryptDestroyHash(m_hHash);
        }
    }
    CryptHash(const CryptHash&) = delete;
    CryptHash& operator=(const CryptHash&) = delete;
    HCRYPTHASH Get() const { return m_hHash; }

private:
    HCRYPTHASH m_hHash = 0;
};

}  // namespace

void Md5ToHex(const unsigned char digest[16], char out[33])
{
    static const char s_digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High nibble first: byte 0xA7 becomes 'a' then '7'.
        out[2 * i] = s_digits[digest[i] >> 4];
        out[2 * i + 1] = s_digits[digest[i] & 0x0F];
    }
    out[32] = 0;
}

bool Md5HexDigest(const void* pData, unsigned nLength, char out[33])
{
    // Cleared first so every false return still leaves a valid empty string.
    out[0] = 0;
    // A null pointer with zero length is accepted and gives the digest of empty input.
    if (pData == nullptr && nLength > 0) {
        return false;
    }
    CryptProvider provider;
    CryptHash hash(provider.Get(), CALG_MD5);
    if (hash.Get() == 0) {
        return false;
    }
    if (nLength > 0 && !::CryptHashData(hash.Get(), static_cast<const BYTE*>(pData), nLength, 0)) {
        return false;
    }
    unsigned char digest[16];
    DWORD cbDigest = sizeof(digest);
    // The reported size must be exactly 16, or the digest buffer would be partly unset.
    if (!::CryptGetHashParam(hash.Get(), HP_HASHVAL, digest, &cbDigest, 0) ||
        cbDigest != sizeof(digest)) {
        return false;
    }
    Md5ToHex(digest, out);
    return true;
}
