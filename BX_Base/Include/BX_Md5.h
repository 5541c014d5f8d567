// MD5 digests (RFC 1321) as text: 32 lowercase hexadecimal digits and a NUL in a 33-byte buffer.
// The digest itself comes from the platform's CryptoAPI.
#pragma once

// The 16 digest bytes in order, each as two lowercase hex digits (high nibble first), then a NUL.
void Md5ToHex(const unsigned char digest[16], char out[33]);

// MD5 of the length bytes at data, as text in out. Returns false when the platform could not
// compute it; out is then the empty text, which never equals a digest (callers that compare
// digests must still check the result rather than compare an empty text).
bool Md5HexDigest(const void* pData, unsigned nLength, char out[33]);
