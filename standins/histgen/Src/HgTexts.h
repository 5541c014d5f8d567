// Texts of the sample history: names, group and department names, message texts in Chinese and
// English with emotion codes and picture markers, notices and SMS texts.
//
// Message texts use the stored markup: emotion codes as emotions.ini lists them, written as they
// stand, and a picture as "/-ur" immediately followed by "-/[", the picture's number and "-/]".
#pragma once

#include "HgRandom.h"

#include <cstdint>
#include <string>
#include <vector>

// The picture token: an emotion code of its own that also opens every picture marker.
extern const wchar_t* const kHgPictureToken;

// Reads the codes of an emotions.ini (UTF-16LE after a two-byte mark; first line the entry count,
// then text, codes and picture lines per entry). Codes come in file order. False with a message
// when the file cannot be read or lists no code.
bool HgLoadEmotionCodes(const std::wstring& path, std::vector<std::wstring>& codes,
                        std::wstring& error);

// Codes used when none are given.
std::vector<std::wstring> HgDefaultEmotionCodes();

class CHgTextMaker {
public:
    // codes: every code of the emotion table; the picture token among them is kept for pictures.
    // pictureCount: pictures 1 .. pictureCount exist; 0 writes no marker.
    CHgTextMaker(const std::vector<std::wstring>& codes, uint32_t pictureCount);

    // A chat message; markers only when allowPictures is set.
    void Message(CHgRandom& r, std::wstring& out, bool allowPictures) const;
    // A notice of the client's second record form (file transfers, calls).
    void Notice(CHgRandom& r, std::wstring& out) const;
    void SmsText(CHgRandom& r, std::wstring& out) const;

    static std::wstring PersonName(CHgRandom& r);
    static std::wstring GroupName(uint32_t ordinal);
    static std::wstring DepartmentName(uint32_t ordinal);
    static std::wstring MeetingName(CHgRandom& r, uint32_t ordinal);
    static void AppendPictureMarker(std::wstring& out, uint32_t picture);

    const std::vector<std::wstring>& EmotionCodes() const { return m_emotions; }

private:
    void AppendPhrase(CHgRandom& r, std::wstring& out, int language) const;
    void AppendEmotion(CHgRandom& r, std::wstring& out) const;

    std::vector<std::wstring> m_emotions;  // the codes without the picture token
    uint32_t m_pictureCount;
};
