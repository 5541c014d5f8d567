// The message markup of the rich views, decided without a window: emotion codes (the emotion
// table's codes, searched in the table's order) and picture markers ("/-ur" "-/[" digits "-/]")
// turn a message text into a sequence of text runs and picture objects.
//
// The split rule: the first code in list order that occurs anywhere in a piece of text splits it at
// that code's first occurrence; the text before and the text after are split the same way, in that
// order. The pieces are worked off with an explicit stack, so a long message costs no call depth.
//
// A marker's reference counts only when "-/[" follows the token at once, one or more digits follow,
// the value fits in an int and "-/]" closes it; otherwise the token shows its own picture and what
// follows it stays text.
#pragma once

#include <vector>

#include "BX_Plex.h"
#include "WinKit/Strings.h"

// What the markup needs to know from the emotion table and the store.
class IMarkupLookup {
public:
    // The entry of a code: its picture's full path and its index; false when no entry matches or
    // its picture cannot be loaded.
    virtual bool FindEmotion(const wchar_t* pszCode, CStringW& strPath, int& nIndex) = 0;
    // The file of a picture index when the store names one and it exists; false otherwise.
    virtual bool FindPictureFile(int nIndex, CStringW& strPath) = 0;

protected:
    ~IMarkupLookup() = default;
};

struct CMarkupToken {
    enum Kind { kText, kEmotion, kPicture };
    Kind m_kind = kText;
    CStringW m_strText;  // kText: the run's text
    CStringW m_strPath;  // kEmotion, kPicture: the file the object shows
    int m_nEntry = 0;    // kEmotion: the entry's index; kPicture: the marker's index (0 without one)
    bool m_bCodeText = false;  // kText: an emotion code past the limit, shown as its text
};

class CMsgMarkup {
public:
    enum : int { kMaxEmotionPictures = 29 };

    // pszPictureToken: the table's picture marker code ("/-ur").
    CMsgMarkup(const BX_Array<CStringW>& arrCodes, IMarkupLookup& lookup,
               const wchar_t* pszPictureToken = L"/-ur");

    // Splits the text. nEmotionCount counts emotion codes met since the view was last cleared:
    // from the 30th on a code stays text.
    void Parse(const CStringW& strText, int& nEmotionCount, std::vector<CMarkupToken>& tokens);

    // The marker reference right after a token: length consumed (0 when there is none) and the
    // index. Exposed for the tests of the reference rule.
    static int ReadReference(const wchar_t* pszAfterToken, int nAvailable, int& nIndex);

private:
    const BX_Array<CStringW>& m_arrCodes;
    IMarkupLookup& m_lookup;
    CStringW m_strPictureToken;
};
