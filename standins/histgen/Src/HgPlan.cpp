/*
 * Builds CHgPlan, the layout of one sample history, from HgOptions in a single deterministic pass.
 * Build reseeds a root generator from the seed and draws from streams forked off it, so the same
 * options always give the same contacts, groups, meetings, departments, SMS and pictures. Allocate
 * splits the message total between persons, groups and meetings, after each group and meeting has
 * been given one message. CIdMaker hands out contact IDs that never repeat one another or the
 * owner's. MakeStamps and PickSecond are static so that message times can be drawn later from an
 * entity's own stream.
 */
#include "HgPlan.h"

#include "HgCalendar.h"
#include "HgTexts.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Messages per hour of the day, relative: quiet nights, busy office hours, a lively evening.
const uint32_t kHourWeights[24] = {2, 1,  1,  1,  1,  1, 2, 4, 9, 14, 15, 13,
                                   8, 10, 14, 14, 12, 9, 7, 7, 8, 7,  5,  3};
// Zero outside hours 8 to 18, so a work-hour pick only ever lands within those hours.
const uint32_t kWorkHourWeights[24] = {0, 0, 0,  0,  0,  0, 0, 0, 6, 12, 12, 8,
                                       3, 6, 12, 12, 10, 6, 2, 0, 0, 0,  0,  0};

// Draws contact IDs that are new to this plan. The used set starts with the owner's key, and Build
// shares one CIdMaker among peers, group-only contacts and legacy peers, so none of them collide.
class CIdMaker {
public:
    CIdMaker(const HgUserID& owner) : m_owner(owner) { m_used.insert(owner.Key()); }

    HgUserID Next(CHgRandom& r)
    {
        // Colleague IDs are only drawn when HgGetIdKind reports kind 2 for the owner; otherwise
        // rolls 0 to 39 all give the 90001-99999 two-part form.
        const bool ownerTwoPart = HgGetIdKind(m_owner.first, m_owner.second) == 2;
        for (;;) {
            HgUserID id;
            // A roll from 0 to 99 picks the ID form: about 30% colleagues, 10% other two-part IDs,
            // 48% six-digit and 12% eight-digit numbers.
            const uint32_t roll = r.Below(100);
            if (roll < 30 && ownerTwoPart) {
                // A colleague: same organisation number as the owner.
                id.first = m_owner.first;
                id.second = static_cast<uint32_t>(r.Range(10, 9999));
            } else if (roll < 40) {
                id.first = static_cast<uint32_t>(r.Range(90001, 99999));
                id.second = static_cast<uint32_t>(r.Range(10, 9999));
            } else if (roll < 88) {
                id.first = static_cast<uint32_t>(r.Range(100000, 799999));
            } else {
                id.first = static_cast<uint32_t>(r.Range(10000000, 59999999));
            }
            // A drawn ID is thrown away and redrawn when it has kind 0, does not survive a round
            // trip through its text, or has already been handed out.
            if (HgGetIdKind(id.first, id.second) == 0)
                continue;
            HgUserID back;
            // The text made by HgIdText must parse back to exactly the same ID.
            if (HgParseIdText(HgIdText(id).c_str(), back) == 0 || back != id)
                continue;
            // insert reports false for a key already present, which covers both earlier contacts
            // and the owner.
            if (!m_used.insert(id.Key()).second)
                continue;
            return id;
        }
    }

private:
    HgUserID m_owner;
    std::set<uint64_t> m_used;
};

// The alias is drawn from r, so the order of calls decides every name; messages stays 0 until
// Build fills it.
HgContact MakeContact(const HgUserID& id, CHgRandom& r)
{
    HgContact c;
    c.id = id;
    c.idText = HgIdText(id);
    c.alias = CHgTextMaker::PersonName(r);
    return c;
}

// Splits total over the weights in proportion; what rounding leaves goes to the heaviest first.
std::vector<uint32_t> Allocate(uint64_t total, const std::vector<uint64_t>& weights)
{
    // Example: total 10 over weights 3, 1, 0. The floors give 7 and 2, leaving one for the
    // heaviest entry, so the result is 8, 2, 0. A zero weight never receives anything.
    std::vector<uint32_t> out(weights.size(), 0);
    uint64_t sum = 0;
    for (uint64_t w : weights) sum += w;
    if (sum == 0 || total == 0)
        return out;
    uint64_t given = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // total * weight fits in 64 bits because totals stay within the option maxima and weights
        // are at most 1e9.
        out[i] = static_cast<uint32_t>(total * weights[i] / sum);
        given += out[i];
    }
    std::vector<size_t> order(weights.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // stable_sort keeps index order among equal weights, so leftovers go to earlier entries first
    // and the result stays deterministic.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return weights[a] > weights[b]; });
    // Walks the entries from heaviest to lightest, skipping zero weights, until the total is
    // reached; this ends because sum > 0 guarantees a nonzero weight.
    for (size_t k = 0; given < total; k = (k + 1) % order.size()) {
        if (weights[order[k]] == 0)
            continue;
        ++out[order[k]];
        ++given;
    }
    return out;
}

// Sorts contact indexes by the contacts' IDs and then drops repeats. Because contact IDs are
// distinct, equal indexes end up next to each other and unique removes them.
void SortByIdAndUnique(std::vector<uint32_t>& indexes, const std::vector<HgContact>& contacts)
{
    std::sort(indexes.begin(), indexes.end(),
              [&](uint32_t a, uint32_t b) { return contacts[a].id < contacts[b].id; });
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
}

}  // namespace

int CHgPlan::PickSecond(CHgRandom& r, bool workHours)
{
    // Weighted picks the hour, then the second within it is uniform; for example, hour 9 with 125
    // gives 32525.
    const int hour = r.Weighted(workHours ? kWorkHourWeights : kHourWeights, 24);
    return hour * 3600 + static_cast<int>(r.Below(3600));
}

void CHgPlan::MakeStamps(CHgRandom& r, uint32_t count, int dayFrom, int dayTo,
                         std::vector<HgStamp>& stamps)
{
    stamps.clear();
    stamps.reserve(count);
    uint32_t order = 0;
    while (order < count) {
        // Mostly short exchanges, now and then a long conversation.
        const uint32_t left = count - order;
        // One burst in ten may run to 60 messages and the rest to 12, each capped by the messages
        // still due.
        const uint32_t longest = r.Chance(100) ? 60 : 12;
        // Below(k) gives 0 to k-1, so a burst holds 1 to k messages and never overshoots count.
        const uint32_t burst = 1 + r.Below(left < longest ? left : longest);
        const int day = r.Range(dayFrom, dayTo);
        int second = PickSecond(r, false);
        for (uint32_t i = 0; i < burst; ++i) {
            HgStamp s;
            s.day = day;
            s.second = second;
            s.order = order++;
            stamps.push_back(s);
            // Gaps are at least 3 seconds; one in ten reaches up to about half an hour, the rest
            // up to three minutes.
            second += 3 + static_cast<int>(r.Below(r.Chance(100) ? 1800 : 180));
            // Clamping can give several stamps the same second; order then keeps them in draw
            // order after the sort.
            if (second > 86399)
                second = 86399;  // a conversation that runs past midnight stays on its day
        }
    }
    // Bursts fall on random days, so this sort is what puts all stamps in time order.
    std::sort(stamps.begin(), stamps.end());
}

bool CHgPlan::Build(const HgOptions& options, std::wstring& error)
{
    // Reseeding the root first makes Build repeatable on the same object; every Stream() call
    // forks from this root.
    m_root = CHgRandom(options.seed);
    // The draw order on r is fixed: contacts, group members, meetings, then departments. Changing
    // it changes every later draw for the same seed.
    CHgRandom r = Stream(kHgStreamPlan);
    CIdMaker ids(options.owner);

    dayFrom = HgDayFromDate(options.yearFrom, 1, 1);
    dayTo = HgDayFromDate(options.yearTo, 12, 31);
    // Legacy data covers the three years before yearFrom; for example, yearFrom 2006 gives 2003 to
    // 2005.
    legacyDayFrom = HgDayFromDate(options.yearFrom - 3, 1, 1);
    legacyDayTo = HgDayFromDate(options.yearFrom - 1, 12, 31);

    // Contacts: the owner, the peers, then people met only in groups.
    contacts.clear();
    // The owner is contact 0, peers are 1 to peers, and group-only contacts follow; every index
    // stored later relies on this layout.
    contacts.push_back(MakeContact(options.owner, r));
    peerCount = options.peers;
    for (uint32_t i = 0; i < options.peers; ++i) contacts.push_back(MakeContact(ids.Next(r), r));
    // Two group-only contacts per group, at most 1000 in all, and none when there are no groups.
    const uint32_t groupOnly =
        options.groups == 0 ? 0 : std::min<uint32_t>(options.groups * 2, 1000);
    for (uint32_t i = 0; i < groupOnly; ++i) contacts.push_back(MakeContact(ids.Next(r), r));

    // Message shares: meetings and groups a fixed part, at least one message each.
    uint64_t meetingShare = 0, groupShare = 0;
    // Meetings take 8% and groups 17% of the messages, with at least one per entity. For example,
    // 3000 messages with 6 meetings and 4 groups give 240 and 510, leaving 2250 for persons.
    if (options.meetings > 0)
        meetingShare = std::max<uint64_t>(options.meetings, uint64_t(options.messages) * 8 / 100);
    if (options.groups > 0)
        groupShare = std::max<uint64_t>(options.groups, uint64_t(options.messages) * 17 / 100);
    // If the two shares exceed the total, each falls back to one message per entity; the option
    // check has already ensured that this fits.
    if (meetingShare + groupShare > options.messages) {
        meetingShare = options.meetings;
        groupShare = options.groups;
    }
    const uint64_t personShare = options.messages - meetingShare - groupShare;

    // Persons: a few talk a lot, most a little; one peer in twenty is known but never talked to.
    {
        std::vector<uint64_t> weights(options.peers);
        for (uint32_t i = 0; i < options.peers; ++i)
            weights[i] = (i % 20 == 19) ? 0 : 1000000000ull / (i + 1);
        const std::vector<uint32_t> counts = Allocate(personShare, weights);
        for (uint32_t i = 0; i < options.peers; ++i) contacts[1 + i].messages = counts[i];
    }

    // Groups: the owner, some peers and a few group-only contacts.
    groups.clear();
    {
        std::vector<uint64_t> weights(options.groups);
        for (uint32_t i = 0; i < options.groups; ++i) weights[i] = 1000000000ull / (i + 1);
        // Only the excess over one message per group is spread by weight; the 1 + below restores
        // each group's guaranteed message.
        const std::vector<uint32_t> counts = Allocate(groupShare - options.groups, weights);
        for (uint32_t g = 0; g < options.groups; ++g) {
            HgGroup group;
            // Numbers are 10000 + 10g plus one digit, so they are unique and ascend with g.
            group.number = static_cast<int>(10000 + g * 10 + r.Below(10));
            group.name = CHgTextMaker::GroupName(g);
            group.messages = 1 + counts[g];
            group.members.push_back(0);
            // The first group may draw up to 300 peers and the others up to 40, never more than
            // there are peers.
            const uint32_t most = g == 0 ? std::min<uint32_t>(options.peers, 300)
                                         : std::min<uint32_t>(options.peers, 40);
            const uint32_t size = static_cast<uint32_t>(r.Range(1, static_cast<int>(most)));
            // Members are drawn with repeats and SortByIdAndUnique removes them, so a group can
            // end up smaller than size.
            for (uint32_t k = 0; k < size; ++k) group.members.push_back(1 + r.Below(options.peers));
            // Zero to three group-only contacts join each group.
            const uint32_t extra = r.Below(4);
            for (uint32_t k = 0; k < extra && groupOnly > 0; ++k)
                group.members.push_back(1 + options.peers + r.Below(groupOnly));
            SortByIdAndUnique(group.members, contacts);
            groups.push_back(group);
        }
    }

    // Meetings: started by the owner or a peer, on a working day's hours, sorted by start.
    meetings.clear();
    {
        std::vector<uint64_t> weights(options.meetings);
        // Meeting weights are drawn from 1 to 4, so meeting sizes vary randomly rather than by
        // position.
        for (uint32_t i = 0; i < options.meetings; ++i) weights[i] = 1 + r.Below(4);
        const std::vector<uint32_t> counts = Allocate(meetingShare - options.meetings, weights);
        for (uint32_t m = 0; m < options.meetings; ++m) {
            HgMeeting meeting;
            meeting.ordinal = m;
            // The owner starts 40% of meetings.
            meeting.initiator = r.Chance(400) ? 0 : 1 + r.Below(options.peers);
            meeting.day = r.Range(dayFrom, dayTo);
            meeting.second = PickSecond(r, true);
            meeting.messages = 1 + counts[m];
            meeting.attendees.push_back(0);
            meeting.attendees.push_back(meeting.initiator);
            const uint32_t size = static_cast<uint32_t>(
                r.Range(1, static_cast<int>(std::min<uint32_t>(options.peers, 8))));
            for (uint32_t k = 0; k < size; ++k)
                meeting.attendees.push_back(1 + r.Below(options.peers));
            // Sorting by ID also drops the owner or initiator when either is drawn again.
            SortByIdAndUnique(meeting.attendees, contacts);
            meetings.push_back(meeting);
        }
        // ordinal breaks ties, so the order stays deterministic when two meetings share a start.
        std::sort(meetings.begin(), meetings.end(), [](const HgMeeting& a, const HgMeeting& b) {
            if (a.day != b.day)
                return a.day < b.day;
            if (a.second != b.second)
                return a.second < b.second;
            return a.ordinal < b.ordinal;
        });
        // The legacy import numbers its meetings 1, 2, ... by date; when it will run on this
        // database, ours start above them. Meeting numbers start high for the same reason.
        const int indexBase =
            options.legacy == HgLegacyMode::Also ? static_cast<int>(options.legacyMeetings) : 0;
        // meetId counts from 10001 per initiator in start order: an initiator's first meeting gets
        // 10001 and its second 10002.
        std::map<uint32_t, uint32_t> nextMeetId;
        for (size_t k = 0; k < meetings.size(); ++k) {
            // With --legacy also and 3 legacy meetings, the first meeting here gets indexId 4.
            meetings[k].indexId = indexBase + static_cast<int>(k) + 1;
            auto it = nextMeetId.emplace(meetings[k].initiator, 10001u).first;
            meetings[k].meetId = it->second++;
        }
    }

    // Departments: a small tree; every peer in at most one, at most 100 per department.
    departments.clear();
    for (uint32_t d = 0; d < options.departments; ++d) {
        HgDepartment dep;
        dep.id = static_cast<int>(100 + d);
        dep.name = CHgTextMaker::DepartmentName(d);
        // Department 0, and department 1 when there are more than four, are top-level. Every other
        // department hangs under a random earlier one, so the tree has no cycles.
        if (d == 0 || (d == 1 && options.departments > 4))
            dep.parent = 0;
        else
            dep.parent = static_cast<int>(100 + r.Below(d));
        departments.push_back(dep);
    }
    for (uint32_t p = 0; p < options.peers && !departments.empty(); ++p) {
        // Peers are spread with stride 7 from offset 3: with 6 departments, peer index 0 goes to
        // department 3 and index 1 to department 4. A peer whose department already holds 100
        // users is left out.
        HgDepartment& dep = departments[(p * 7 + 3) % departments.size()];
        if (dep.users.size() < 100)
            dep.users.push_back(1 + p);
    }
    for (HgDepartment& dep : departments) SortByIdAndUnique(dep.users, contacts);
    // Every even-indexed group is listed under department g modulo the department count.
    for (size_t g = 0; g < groups.size() && !departments.empty(); ++g) {
        if (g % 2 == 0)
            departments[g % departments.size()].groups.push_back(groups[g].number);
    }

    // SMS: the owner's mobile and a handful of others.
    sms.clear();
    {
        // SMS come from their own stream, so their content does not depend on how many draws the
        // plan stream made.
        CHgRandom s = Stream(kHgStreamSms);
        auto mobile = [&]() {
            // A number is 13 followed by a value below one billion, appended with width 9.
            std::string digits = "13";
            HgAppendUnsigned(digits, s.Below(1000000000u), 9);
            return std::wstring(digits.begin(), digits.end());
        };
        const std::wstring own = mobile();
        std::vector<std::wstring> others;
        for (int i = 0; i < 8; ++i) others.push_back(mobile());
        CHgTextMaker texts(std::vector<std::wstring>(), 0);
        for (uint32_t i = 0; i < options.sms; ++i) {
            HgSms m;
            m.day = s.Range(dayFrom, dayTo);
            m.second = PickSecond(s, false);
            // Half the SMS are sent by the owner; the rest come from one of eight other numbers.
            m.sent = s.Chance(500);
            const std::wstring& other = others[s.Below(static_cast<uint32_t>(others.size()))];
            m.sender = m.sent ? own : other;
            m.receiver = m.sent ? other : own;
            texts.SmsText(s, m.text);
            sms.push_back(m);
        }
        // stable_sort keeps draw order among SMS sent in the same second.
        std::stable_sort(sms.begin(), sms.end(), [](const HgSms& a, const HgSms& b) {
            return a.day != b.day ? a.day < b.day : a.second < b.second;
        });
    }

    pictures.clear();
    for (uint32_t i = 0; i < options.pictures; ++i) {
        HgPicture p;
        p.index = i + 1;
        p.fileName = "pic";
        HgAppendUnsigned(p.fileName, p.index, 5);
        p.fileName += ".bmp";
        pictures.push_back(p);
    }

    // Legacy files: their own peers, older years, at most one meeting per day (the import keys
    // meetings by their date).
    legacyPeers.clear();
    legacyMeetings.clear();
    if (options.legacy != HgLegacyMode::None) {
        // Legacy peers use their own stream but the shared CIdMaker, so their IDs never clash with
        // database contacts.
        CHgRandom l = Stream(kHgStreamLegacyPlan);
        for (uint32_t i = 0; i < options.legacyPeers; ++i)
            legacyPeers.push_back(MakeContact(ids.Next(l), l));
        std::vector<uint64_t> weights(options.legacyPeers);
        for (uint32_t i = 0; i < options.legacyPeers; ++i) weights[i] = 1000000000ull / (i + 1);
        const std::vector<uint32_t> counts = Allocate(options.legacyMessages, weights);
        for (uint32_t i = 0; i < options.legacyPeers; ++i) legacyPeers[i].messages = counts[i];

        const int span = legacyDayTo - legacyDayFrom + 1;
        // Checked before drawing distinct days; otherwise the loop below could never finish.
        if (options.legacyMeetings > static_cast<uint32_t>(span)) {
            error = L"more legacy meetings than days in the legacy years";
            return false;
        }
        std::set<int> days;
        // The set collects distinct days and iterates them in ascending order, so legacy meetings
        // are numbered by date.
        while (days.size() < options.legacyMeetings)
            days.insert(l.Range(legacyDayFrom, legacyDayTo));
        uint32_t ordinal = 0;
        for (int day : days) {
            HgMeeting meeting;
            meeting.ordinal = ordinal;
            meeting.indexId = static_cast<int>(ordinal) + 1;
            meeting.meetId = ordinal + 1;
            meeting.day = day;
            meeting.second = PickSecond(l, true);
            meeting.initiator = l.Chance(400) ? 0 : 1 + l.Below(options.legacyPeers);
            meeting.attendees.push_back(0);
            meeting.attendees.push_back(meeting.initiator);
            const uint32_t size = static_cast<uint32_t>(
                l.Range(1, static_cast<int>(std::min<uint32_t>(options.legacyPeers, 4))));
            for (uint32_t k = 0; k < size; ++k)
                meeting.attendees.push_back(1 + l.Below(options.legacyPeers));
            // Attendees are sorted by index, not ID, because here indexes refer to legacyPeers
            // rather than contacts.
            std::sort(meeting.attendees.begin(), meeting.attendees.end());
            meeting.attendees.erase(std::unique(meeting.attendees.begin(), meeting.attendees.end()),
                                    meeting.attendees.end());
            // Legacy meetings get 3 to 20 messages each, independent of --legacy-messages, which
            // goes to persons only.
            meeting.messages = static_cast<uint32_t>(l.Range(3, 20));
            legacyMeetings.push_back(meeting);
            ++ordinal;
        }
    }
    return true;
}
