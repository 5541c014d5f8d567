/*
 * Builds the random texts of the sample history from fixed word lists: names of people, groups,
 * departments and meetings, chat messages, notices and SMS texts. Every random choice goes through
 * the CHgRandom passed in, so for a given code list and picture count the output depends only on
 * that generator's state and the order of calls. HgLoadEmotionCodes or HgDefaultEmotionCodes
 * supplies the code list that the CHgTextMaker constructor filters. Message then mixes phrases,
 * emotion codes and picture markers in the stored markup. The name builders are static and keep no
 * state between calls.
 */
#include "HgTexts.h"

#include "HgCalendar.h"

#include <windows.h>

// Same text as the last entry of kDefaultCodes, so the default list contains the picture token and
// HgGenerate gives no warning about it.
const wchar_t* const kHgPictureToken = L"/-ur";

namespace {

// Element count of a built-in array, taken from its type, so each list below can gain or lose
// entries without a separate count to keep in step.
template <typename T, size_t N>
constexpr uint32_t CountOf(const T (&)[N])
{
    return static_cast<uint32_t>(N);
}

// Phrases for language 0; none ends in closing punctuation, so the separators Message puts between
// them and its closing exclamation read naturally.
const wchar_t* const kChinesePhrases[] = {
    L"你好",
    L"在吗",
    L"今天下午三点开会",
    L"收到，谢谢",
    L"文件已经发给你了，请查收",
    L"这个方案我再看一下",
    L"明天上午十点在三楼会议室见",
    L"客户那边已经确认了",
    L"报价单我改好了",
    L"晚上一起吃饭吧",
    L"我马上到",
    L"不好意思，刚才在开会",
    L"周报记得周五前交",
    L"合同的第三条需要修改",
    L"服务器今晚十一点停机维护",
    L"新版本已经发布了",
    L"测试报告在共享目录里",
    L"辛苦了",
    L"没问题",
    L"好的，我知道了",
    L"请把上个月的数据整理一下",
    L"出差的发票什么时候报销",
    L"路上堵车，可能晚到二十分钟",
    L"下周一放假，别忘了",
    L"这个问题我已经反馈给开发部门",
    L"培训资料打印好了吗",
    L"项目进度比计划提前了两天",
    L"周末加班的同事请登记",
    L"生日快乐",
    L"新年快乐，万事如意",
    L"麻烦帮我订一张去上海的机票",
    L"会议纪要已经发到大家邮箱",
    L"我们的产品在展会上很受欢迎",
    L"电脑又死机了",
    L"密码忘了，怎么重置",
    L"打印机没纸了",
    L"中午食堂有红烧肉",
    L"稍等，我查一下",
    L"谢谢你的帮助",
    L"这周的任务都完成了",
};

// Phrases for language 1 and for the odd positions of mixed messages. Some end with ? or !, which
// stops Message from adding another exclamation mark, and some hold quotes, backslashes,
// apostrophes or % that then appear in the stored text.
const wchar_t* const kEnglishPhrases[] = {
    L"Hello",
    L"Are you there?",
    L"The meeting starts at 3 pm",
    L"Got it, thanks",
    L"I've sent you the file",
    L"Let me check the plan again",
    L"See you in room 301 tomorrow at 10",
    L"The customer has confirmed the order",
    L"The quotation is updated",
    L"Dinner tonight?",
    L"On my way",
    L"Sorry, I was in a meeting",
    L"Don't forget the weekly report",
    L"Clause 3 of the contract needs a change",
    L"The server goes down for maintenance at 11 pm",
    L"Version 2.3 is out",
    L"The test report is on the shared drive",
    L"Thanks for your help",
    L"No problem",
    L"OK, I see",
    L"Could you sum up last month's figures?",
    L"When can I claim my travel expenses?",
    L"Stuck in traffic, 20 minutes late",
    L"Monday is a holiday, remember",
    L"I've passed the issue on to the developers",
    L"Are the training handouts printed?",
    L"We're two days ahead of plan",
    L"Happy birthday!",
    L"Happy New Year",
    L"Please book me a flight to Shanghai",
    L"The minutes are in your mailbox",
    L"It's \"urgent\", they said",
    L"The printer is out of paper",
    L"Just a moment, I'll look it up",
    L"All tasks of this week are done",
    L"Who's on call this weekend?",
    L"50% of the budget is spent",
    L"Use C:\\Shared\\Reports for the drafts",
    L"Lunch at 12:30?",
    L"Good morning",
};

// Returned whole by Notice, with no markup added.
const wchar_t* const kNotices[] = {
    L"文件“季度报告.xls”传输完成",
    L"对方拒绝接收文件“设计图.dwg”",
    L"您发送的文件“合同草案.doc”已被对方接收",
    L"语音通话结束，通话时长 3 分钟",
    L"视频通话已取消",
    L"File \"budget.xls\" received",
    L"File transfer of \"photos.zip\" cancelled",
    L"Voice call ended (12 minutes)",
    L"[离线消息] 我明天再联系你",
    L"对方正在输入…",
};

const wchar_t* const kSmsTexts[] = {
    L"明天上午十点开会，请准时参加。",
    L"您的快递已到前台，请及时领取。",
    L"我在楼下等你。",
    L"航班延误，预计晚上八点到达。",
    L"收到请回复。",
    L"Meeting moved to 4 pm.",
    L"Call me when you're free.",
    L"The parcel is at the front desk.",
    L"本周五下午全体员工大会。",
    L"验证码 482913，五分钟内有效。",
};

const wchar_t* const kSurnames[] = {L"王", L"李", L"张", L"刘", L"陈",   L"杨",  L"黄", L"赵",
                                    L"吴", L"周", L"徐", L"孙", L"马",   L"朱",  L"胡", L"郭",
                                    L"何", L"高", L"林", L"罗", L"欧阳", L"司马"};
const wchar_t* const kGivenNames[] = {L"伟", L"芳",   L"娜", L"敏", L"静", L"丽",   L"强", L"磊",
                                      L"军", L"洋",   L"勇", L"艳", L"杰", L"娟",   L"涛", L"明",
                                      L"超", L"秀英", L"华", L"平", L"刚", L"桂英", L"晓", L"婷"};
const wchar_t* const kEnglishFirst[] = {L"David", L"Lucy",   L"Michael", L"Anna", L"Tom",
                                        L"Grace", L"Kevin",  L"Emma",    L"Jack", L"Linda",
                                        L"Peter", L"Sophie", L"Sean",    L"Helen"};
const wchar_t* const kEnglishLast[] = {L"Smith",  L"Brown", L"Wilson", L"Taylor", L"O'Brien",
                                       L"Miller", L"Clark", L"Walker", L"Young",  L"King"};
const wchar_t* const kDeptSuffix[] = {L"市场部", L"研发部", L"财务", L"销售", L"HR", L"IT"};

// Taken in order by GroupName, not at random; entries with & and quotes carry such characters into
// group names.
const wchar_t* const kGroupNames[] = {
    L"项目组",        L"市场部交流群", L"研发中心",     L"Dev Team",   L"篮球爱好者",
    L"校友会",        L"Sales Asia",   L"新员工培训群", L"周末登山队", L"客户服务",
    L"Q&A 'Support'", L"产品评审",     L"技术分享",     L"行政通知",   L"Book Club",
};

const wchar_t* const kDepartments[] = {
    L"总经理办公室",
    L"研发中心",
    L"市场部",
    L"销售部",
    L"财务部",
    L"人力资源部",
    L"技术支持部",
    L"行政部",
    L"采购部",
    L"质量管理部",
    L"International Business",
    L"R&D 'Lab' Team",
};

// Drawn at random by MeetingName, so meetings can share a base name and differ only in their
// number.
const wchar_t* const kMeetingNames[] = {L"项目周会", L"需求评审",      L"Weekly sync",
                                        L"季度总结", L"Design review", L"技术讨论"};

// The codes of the stand-in emotion table, in its order (see standins/ScrollkeepRes).
const wchar_t* const kDefaultCodes[] = {
    L"/smile", L":)",     L"/grin",   L":D",     L"/wink",   L";)",     L"/tongue", L":P",
    L"/sad",   L":(",     L"/cry",    L":'(",    L"/wow",    L":O",     L"/cool",   L"/love",
    L"/angry", L"/shy",   L"/sleep",  L"/sweat", L"/huh",    L"/meh",   L"/lol",    L"/kiss",
    L"/sick",  L"/dizzy", L"/shh",    L"/proud", L"/brr",    L"/angel", L"/devil",  L"/bye",
    L"/ok",    L"/heart", L"/broken", L"/rose",  L"/coffee", L"/cake",  L"/sun",    L"/moon",
    L"/star",  L"/gift",  L"/-ur"};

std::wstring DecimalW(uint64_t value)
{
    return HgNumberW(value);
}

}  // namespace

// Splits the decoded file into lines, takes the entry count from the first, then collects the
// space-separated codes of each entry's second line. codes is replaced only on success; on a false
// return it keeps its old contents and error names the file.
bool HgLoadEmotionCodes(const std::wstring& path, std::vector<std::wstring>& codes,
                        std::wstring& error)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = L"cannot open the emotion table " + path;
        return false;
    }
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    // Reads until ReadFile fails or reports zero bytes at end of file, so bytes holds everything
    // read up to that point.
    while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    ::CloseHandle(file);

    std::wstring text;
    // Decodes UTF-16LE: bytes 0 and 1 are the byte-order mark and are skipped, each later pair
    // gives one wchar_t, low byte first; an odd last byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    // Trailing line ends are cut and exactly one CRLF put back, so the last line is terminated
    // like the others and the split keeps it, while blank lines at the end give no extra lines.
    text += L"\r\n";

    std::vector<std::wstring> lines;
    size_t start = 0;
    for (;;) {
        // Splits on CRLF only; a bare LF stays inside its line.
        const size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.empty()) {
        error = L"the emotion table is empty: " + path;
        return false;
    }
    // _wtoi gives 0 for text that is not a number; entries is at least 1 when compared, so a count
    // of 0 or below never matches and every complete entry is read.
    const int declared = _wtoi(lines[0].c_str());
    std::vector<std::wstring> found;
    int entries = 0;
    for (size_t i = 1; i + 2 < lines.size(); i += 3) {
        const std::wstring& line = lines[i + 1];
        std::wstring piece;
        for (wchar_t c : line) {
            // Only a space separates codes: runs of spaces give no empty codes, and tabs stay part
            // of a code.
            if (c == L' ') {
                if (!piece.empty())
                    found.push_back(piece);
                piece.clear();
            } else {
                piece += c;
            }
        }
        if (!piece.empty())
            found.push_back(piece);
        ++entries;
        if (entries == declared)
            break;
    }
    // An entry whose codes line is blank or only spaces adds nothing, so a table of such entries
    // fails here.
    if (found.empty()) {
        error = L"the emotion table lists no code: " + path;
        return false;
    }
    codes = found;
    return true;
}

// A copy of kDefaultCodes in order, picture token included.
std::vector<std::wstring> HgDefaultEmotionCodes()
{
    return std::vector<std::wstring>(std::begin(kDefaultCodes), std::end(kDefaultCodes));
}

// Keeps every code except the picture token, with order and duplicates unchanged, so AppendEmotion
// never writes /-ur on its own; the token appears only at the start of a marker.
CHgTextMaker::CHgTextMaker(const std::vector<std::wstring>& codes, uint32_t pictureCount)
    : m_pictureCount(pictureCount)
{
    for (const std::wstring& code : codes) {
        if (code != kHgPictureToken)
            m_emotions.push_back(code);
    }
}

// Example: picture 7 appends "/-ur-/[7-/]". Static, so code outside Message can write the same
// markup.
void CHgTextMaker::AppendPictureMarker(std::wstring& out, uint32_t picture)
{
    out += kHgPictureToken;
    out += L"-/[";
    out += DecimalW(picture);
    out += L"-/]";
}

// language 0 picks a Chinese phrase; any other value picks an English one.
void CHgTextMaker::AppendPhrase(CHgRandom& r, std::wstring& out, int language) const
{
    if (language == 0)
        out += kChinesePhrases[r.Below(CountOf(kChinesePhrases))];
    else
        out += kEnglishPhrases[r.Below(CountOf(kEnglishPhrases))];
}

// Writes nothing when the table held no code other than the picture token.
void CHgTextMaker::AppendEmotion(CHgRandom& r, std::wstring& out) const
{
    if (!m_emotions.empty())
        out += m_emotions[r.Below(static_cast<uint32_t>(m_emotions.size()))];
}

// out is cleared first, so it holds only this message. How many calls reach r, and in which order,
// depends on earlier rolls, so adding, removing or moving any step shifts every later random
// value.
void CHgTextMaker::Message(CHgRandom& r, std::wstring& out, bool allowPictures) const
{
    out.clear();
    const uint32_t kind = r.Below(1000);
    // Kind values 0 to 3 give an emotion-only message; with an empty emotion list they fall
    // through to a normal message.
    if (kind < 4 && !m_emotions.empty()) {
        // A message that is an emotion and nothing else.
        AppendEmotion(r, out);
        return;
    }
    const uint32_t languageRoll = r.Below(100);
    // Rolls 0-49 give Chinese, 50-84 English, and 85 and above a mixed message that alternates
    // Chinese on even and English on odd phrase positions. A mixed roll is also at least 50, so
    // language is 1 there and the separators and closing mark are the English ones.
    const bool mixed = languageRoll >= 85;
    const int language = languageRoll < 50 ? 0 : 1;
    uint32_t phrases = 1 + r.Below(3);
    // Kind 4 to 8 makes a long message; the count drawn above is replaced, but its roll has
    // already been taken from r.
    if (kind >= 4 && kind < 9)
        phrases = 15 + r.Below(25);  // the occasional long message
    const bool multiline = r.Chance(40);
    // Chosen once, so every break in one message uses the same line end.
    const wchar_t* lineBreak = r.Chance(250) ? L"\n" : L"\r\n";
    const bool emotion = r.Chance(180) && !m_emotions.empty();
    const bool secondEmotion = emotion && r.Chance(150);
    const bool picture = allowPictures && m_pictureCount > 0 && r.Chance(12);
    // A value of 0 puts the emotion or picture at the very end, after any closing mark; k from 1
    // to phrases puts it right after the k-th phrase, before the next separator. Example: 3
    // phrases with emotionAfter 2 give phrase, separator, phrase, emotion, separator, phrase.
    const uint32_t emotionAfter = r.Below(phrases + 1);
    const uint32_t pictureAfter = r.Below(phrases + 1);

    for (uint32_t i = 0; i < phrases; ++i) {
        if (i > 0) {
            if (multiline)
                out += lineBreak;
            else if (language == 0 && !mixed)
                out += r.Chance(500) ? L"，" : L"。";
            else
                out += r.Chance(500) ? L" " : L". ";
        }
        AppendPhrase(r, out, mixed ? static_cast<int>(i % 2) : language);
        if (emotion && i + 1 == emotionAfter)
            AppendEmotion(r, out);
        if (picture && i + 1 == pictureAfter)
            AppendPictureMarker(out, 1 + r.Below(m_pictureCount));
    }
    // Adds a closing mark only to single-line text whose last character is not an ASCII or
    // full-width ?, ! or full stop. An emotion or marker placed after the last phrase is that last
    // character and decides the check.
    if (!multiline && r.Chance(300) && !out.empty() &&
        std::wstring(L"?!.？！。").find(out.back()) == std::wstring::npos)
        out += language == 0 ? L"！" : L"!";
    if (emotion && emotionAfter == 0)
        AppendEmotion(r, out);
    // Goes after any end-placed first emotion and before an end-placed picture.
    if (secondEmotion)
        AppendEmotion(r, out);
    if (picture && pictureAfter == 0)
        AppendPictureMarker(out, 1 + r.Below(m_pictureCount));
}

void CHgTextMaker::Notice(CHgRandom& r, std::wstring& out) const
{
    out = kNotices[r.Below(CountOf(kNotices))];
}

void CHgTextMaker::SmsText(CHgRandom& r, std::wstring& out) const
{
    out = kSmsTexts[r.Below(CountOf(kSmsTexts))];
}

// One roll picks the form: below 60 a Chinese name, 60-69 the same with "-" and a department
// suffix (e.g. 王伟-研发部), 70-91 an English first and last name, and 92 and above a Chinese name with
// an English name in brackets (e.g. 张静 (Lucy)). Names are not kept unique.
std::wstring CHgTextMaker::PersonName(CHgRandom& r)
{
    const uint32_t roll = r.Below(100);
    std::wstring name;
    if (roll < 70) {
        name = kSurnames[r.Below(CountOf(kSurnames))];
        name += kGivenNames[r.Below(CountOf(kGivenNames))];
        if (r.Chance(400))
            name += kGivenNames[r.Below(CountOf(kGivenNames))];
        if (roll >= 60) {
            name += L"-";
            name += kDeptSuffix[r.Below(CountOf(kDeptSuffix))];
        }
    } else if (roll < 92) {
        name = kEnglishFirst[r.Below(CountOf(kEnglishFirst))];
        name += L" ";
        name += kEnglishLast[r.Below(CountOf(kEnglishLast))];
    } else {
        name = kSurnames[r.Below(CountOf(kSurnames))];
        name += kGivenNames[r.Below(CountOf(kGivenNames))];
        name += L" (";
        name += kEnglishFirst[r.Below(CountOf(kEnglishFirst))];
        name += L")";
    }
    return name;
}

// Walks the 15 names in order and numbers later rounds from 2: ordinal 3 gives "Dev Team", 15
// gives "项目组 2" and 31 gives "市场部交流群 3".
std::wstring CHgTextMaker::GroupName(uint32_t ordinal)
{
    std::wstring name = kGroupNames[ordinal % CountOf(kGroupNames)];
    if (ordinal >= CountOf(kGroupNames)) {
        name += L" ";
        name += DecimalW(ordinal / CountOf(kGroupNames) + 1);
    }
    return name;
}

// Same scheme over the 12 departments: ordinal 12 gives "总经理办公室 2".
std::wstring CHgTextMaker::DepartmentName(uint32_t ordinal)
{
    std::wstring name = kDepartments[ordinal % CountOf(kDepartments)];
    if (ordinal >= CountOf(kDepartments)) {
        name += L" ";
        name += DecimalW(ordinal / CountOf(kDepartments) + 1);
    }
    return name;
}

// The number is ordinal + 1 whatever base name is drawn, so different ordinals always give
// different names.
std::wstring CHgTextMaker::MeetingName(CHgRandom& r, uint32_t ordinal)
{
    std::wstring name = kMeetingNames[r.Below(CountOf(kMeetingNames))];
    name += L" ";
    name += DecimalW(ordinal + 1);
    return name;
}
