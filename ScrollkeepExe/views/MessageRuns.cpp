/*
 * Builds the coloured header run and body run that a person-to-person message adds to a message
 * view, with the time of day shown as (hh:mm:ss).
 */
#include "MessageRuns.h"

CStringW FormatRunTime(int nTime)
{
    CStringW s;
    // The units are 1/10000 s: 453000000 gives (12:35:00), and %.2d pads each field to two digits.
    s.Format(L"(%.2d:%.2d:%.2d)", nTime / 36000000, nTime / 600000 % 60, nTime / 10000 % 60);
    return s;
}

MessageRun MakeP2PRun(const CP2PMsgRecord& msg, const CUserID& owner, const CStringW& strOwnerName,
                      const CStringW& strPeerName, const CStringW& strSaid,
                      const CStringW& strTyped)
{
    MessageRun run;
    const bool bOwner = msg.m_idSender == owner;
    if (msg.m_nMsgType != 0) {
        run.strHeader = strTyped;
        run.clrHeader = kRunTypedColour;
    } else {
        run.strHeader = bOwner ? strOwnerName : strPeerName;
        run.strHeader += L" ";
        run.strHeader += strSaid;
        run.clrHeader = bOwner ? kRunOwnerColour : kRunPeerColour;
    }
    run.strHeader += FormatRunTime(msg.m_time.m_nTime);
    run.strHeader += L"\r\n";
    run.strBody = msg.m_strMsgContent;
    run.strBody += L" \r\n\r\n";
    // A typed message's body keeps the header colour.
    run.clrBody = msg.m_nMsgType != 0 ? run.clrHeader : kRunBodyColour;
    return run;
}
