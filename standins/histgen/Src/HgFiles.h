// File-system and encoding helpers of the history generator.
#pragma once

#include <cstdint>
#include <string>

// UTF-8 one UTF-16 unit at a time (1, 2 or 3 bytes per unit), as the history files store text.
std::string HgUtf8(const std::wstring& text);
// The ANSI code page's bytes of text, as the client stores telephone numbers, picture names and
// the password it digests.
std::string HgAnsi(const std::wstring& text);

// Creates every missing folder of path (which ends with a backslash).
bool HgCreateFolders(const std::wstring& path, std::wstring& error);
bool HgFileExists(const std::wstring& path);
bool HgWriteFile(const std::wstring& path, const std::string& bytes, std::wstring& error);
bool HgDeleteFile(const std::wstring& path, std::wstring& error);

// A small 24-bit bottom-up BMP whose colours follow variant.
std::string HgMakeBitmap(uint32_t variant, int width, int height);

// MD5 of bytes as 32 lowercase hexadecimal digits, from the platform's cryptographic provider.
bool HgMd5Hex(const std::string& bytes, std::string& hex, std::wstring& error);

// "code N" text of a Win32 error for messages.
std::wstring HgErrorText(unsigned long code);
