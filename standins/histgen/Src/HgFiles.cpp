/*
 * Encoding, file-system, bitmap and digest helpers for the history generator, each a free function
 * over Win32 calls. Text leaves as UTF-8 built one UTF-16 unit at a time, or as bytes of the
 * system ANSI code page. The file functions put their failures into the caller's error string,
 * with the Win32 code formatted by HgErrorText, and a failed write deletes what it made.
 * HgMakeBitmap builds a whole BMP in memory, and HgMd5Hex hashes bytes through the CryptoAPI
 * provider.
 */
#include "HgFiles.h"

#include "HgCalendar.h"

#include <windows.h>
#include <wincrypt.h>

std::string HgUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (wchar_t wc : text) {
        // Each unit is encoded on its own, so the two units of a surrogate pair give two 3-byte
        // sequences, not one 4-byte sequence. Example: U+00E9 gives 0xC0+3 = 0xC3, then 0x80+0x29
        // = 0xA9.
        const unsigned u = static_cast<unsigned>(wc) & 0xFFFFu;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 + (u >> 6));
            out += static_cast<char>(0x80 + (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 + (u >> 12));
            out += static_cast<char>(0x80 + ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 + (u & 0x3F));
        }
    }
    return out;
}

std::string HgAnsi(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // The first call passes no buffer and only asks for the byte count. A failure returns 0, which
    // leaves the result empty.
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                              nullptr, nullptr);
    return out;
}

std::wstring HgErrorText(unsigned long code)
{
    return L"error " + HgNumberW(code);
}

bool HgCreateFolders(const std::wstring& path, std::wstring& error)
{
    // Folders that cannot be made: a drive ("C:"), the root, or a UNC path's server and share.
    size_t first = 1;
    // first is where the scan for separators starts, past parts that cannot be created. Example:
    // "\\srv\share\x\" has server at 5 and share at 11, so first is 12 and only "\\srv\share\x" is
    // created. "C:\a\" starts at 3.
    if (path.size() >= 2 && path[1] == L':')
        first = 3;
    else if (path.compare(0, 2, L"\\\\") == 0) {
        const size_t server = path.find(L'\\', 2);
        const size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        first = share == std::wstring::npos ? path.size() : share + 1;
    }
    for (size_t i = first; i < path.size(); ++i) {
        // Only prefixes that end just before a single backslash are created, so a last component
        // without a trailing backslash is never made.
        if (path[i] != L'\\' || path[i - 1] == L'\\')
            continue;
        const std::wstring part = path.substr(0, i);
        if (::CreateDirectoryW(part.c_str(), nullptr))
            continue;
        // The error code is taken before GetFileAttributesW can overwrite it.
        const DWORD code = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(part.c_str());
        // A folder that already exists counts as success. A file with that name still fails.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        error = L"cannot create the folder " + part + L" (" + HgErrorText(code) + L")";
        return false;
    }
    return true;
}

bool HgFileExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool HgWriteFile(const std::wstring& path, const std::string& bytes, std::wstring& error)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = L"cannot create " + path + L" (" + HgErrorText(::GetLastError()) + L")";
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        // WriteFile takes a DWORD count, so the bytes go in chunks of at most 16 MiB. Example: 40
        // MiB is written as 16, 16 and 8 MiB.
        const DWORD chunk =
            static_cast<DWORD>(bytes.size() - done > (1u << 24) ? (1u << 24) : bytes.size() - done);
        DWORD written = 0;
        // A short write counts as a failure.
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written != chunk) {
            ok = false;
            break;
        }
        done += chunk;
    }
    // Taken before CloseHandle can change the last error.
    const DWORD code = ::GetLastError();
    if (!::CloseHandle(file))
        ok = false;
    if (!ok) {
        error = L"cannot write " + path + L" (" + HgErrorText(code) + L")";
        ::DeleteFileW(path.c_str());
    }
    return ok;
}

bool HgDeleteFile(const std::wstring& path, std::wstring& error)
{
    // A file that is already absent counts as deleted.
    if (::DeleteFileW(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND)
        return true;
    error = L"cannot delete " + path + L" (" + HgErrorText(::GetLastError()) + L")";
    return false;
}

std::string HgMakeBitmap(uint32_t variant, int width, int height)
{
    // BMP rows are padded to a multiple of 4 bytes. Example: width 5 gives 15 bytes, rounded up to
    // 16.
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t imageBytes = static_cast<uint32_t>(rowBytes * height);
    std::string bmp(54 + imageBytes, '\0');
    auto put16 = [&](size_t at, uint32_t v) {
        bmp[at] = static_cast<char>(v & 0xFF);
        bmp[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    // The 54-byte header is a 14-byte file header and a 40-byte info header. It holds the file
    // size, the pixel offset, the width, a positive height (bottom-up rows), 1 plane, 24 bits and
    // the image size. The compression field stays zero.
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54 + imageBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, imageBytes);
    put32(38, 2835);  // 72 dots per inch
    put32(42, 2835);
    // The multiply wraps at 32 bits. Its three low bytes are the base red, green and blue.
    const uint32_t mix = variant * 2654435761u;
    const int r0 = static_cast<int>(mix & 0xFF), g0 = static_cast<int>((mix >> 8) & 0xFF),
              b0 = static_cast<int>((mix >> 16) & 0xFF);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each pixel is stored in the order blue, green, red.
            const size_t at = 54 + static_cast<size_t>(y * rowBytes + x * 3);
            // Diagonal bands 4 pixels wide alternate between the base colour and a colour that
            // ramps with x and y. A width of 1 divides by 1.
            const bool stripe = ((x + y + static_cast<int>(variant)) / 4) % 2 == 0;
            const int shade = (x * 255) / (width > 1 ? width - 1 : 1);
            bmp[at] = static_cast<char>(stripe ? b0 : (b0 + shade) & 0xFF);
            bmp[at + 1] = static_cast<char>(stripe ? g0 : (255 - g0));
            bmp[at + 2] = static_cast<char>(stripe ? r0 : (r0 + y * 8) & 0xFF);
        }
    }
    return bmp;
}

bool HgMd5Hex(const std::string& bytes, std::string& hex, std::wstring& error)
{
    HCRYPTPROV provider = 0;
    // CRYPT_VERIFYCONTEXT asks for no key container, which is enough for hashing.
    if (!::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        error = L"no cryptographic provider for MD5 (" + HgErrorText(::GetLastError()) + L")";
        return false;
    }
    HCRYPTHASH hash = 0;
    BYTE digest[16];
    DWORD size = sizeof(digest);
    // The steps stop at the first failure, and the digest must come back as exactly 16 bytes.
    const bool ok = ::CryptCreateHash(provider, CALG_MD5, 0, 0, &hash) &&
                    ::CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()),
                                    static_cast<DWORD>(bytes.size()), 0) &&
                    ::CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) &&
                    size == sizeof(digest);
    // Taken before the cleanup calls can change it.
    const DWORD code = ::GetLastError();
    if (hash)
        ::CryptDestroyHash(hash);
    ::CryptReleaseContext(provider, 0);
    if (!ok) {
        error = L"MD5 failed (" + HgErrorText(code) + L")";
        return false;
    }
    static const char kDigits[] = "0123456789abcdef";
    hex.clear();
    // The high nibble comes first. Example: byte 0xA5 becomes "a5".
    for (BYTE b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return true;
}
