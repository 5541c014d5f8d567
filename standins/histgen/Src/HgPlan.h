// The shape of one sample history, decided from the options before anything is written: who the
// contacts are, the groups, meetings, departments, SMS messages and pictures, and how many messages
// each person, group and meeting receives. Message times and texts are drawn later, per entity,
// from the entity's own random stream (see Stream()), so they need no memory here.
#pragma once

#include "HgOptions.h"
#include "HgRandom.h"
#include "HgUserId.h"

#include <cstdint>
#include <string>
#include <vector>

struct HgContact {
    HgUserID id;
    std::string idText;
    std::wstring alias;
    uint32_t messages = 0;  // person messages; 0 for a contact without a person table
};

struct HgGroup {
    int number = 0;
    std::wstring name;
    std::vector<uint32_t> members;  // contact indexes, in ascending ID order; the owner included
    uint32_t messages = 0;
};

struct HgMeeting {
    uint32_t ordinal = 0;  // position before sorting; names the meeting's random stream
    int indexId = 0;
    uint32_t initiator = 0;  // contact index
    uint32_t meetId = 0;
    int day = 0;
    int second = 0;                   // start time of day; the first message is sent then
    std::vector<uint32_t> attendees;  // contact indexes, in ascending ID order
    uint32_t messages = 0;
};

struct HgDepartment {
    int id = 0;
    int parent = 0;  // 0 for a top department
    std::wstring name;
    std::vector<uint32_t> users;  // contact indexes
    std::vector<int> groups;      // group numbers
};

struct HgSms {
    int day = 0;
    int second = 0;
    bool sent = false;
    std::wstring sender;
    std::wstring receiver;
    std::wstring text;
};

struct HgPicture {
    uint32_t index = 0;
    std::string fileName;
};

// A message's time: day number and second of the day. order keeps generation order among equal
// times so that sorting is deterministic.
struct HgStamp {
    int day = 0;
    int second = 0;
    uint32_t order = 0;
    bool operator<(const HgStamp& o) const
    {
        if (day != o.day)
            return day < o.day;
        if (second != o.second)
            return second < o.second;
        return order < o.order;
    }
};

// Tags of the random streams.
enum : uint64_t {
    kHgStreamPlan = 1,
    kHgStreamLegacyPlan = 2,
    kHgStreamPeer = 0x100000000ull,
    kHgStreamGroup = 0x200000000ull,
    kHgStreamMeeting = 0x300000000ull,
    kHgStreamLegacyPeer = 0x400000000ull,
    kHgStreamLegacyMeeting = 0x500000000ull,
    kHgStreamSms = 0x600000000ull,
};

class CHgPlan {
public:
    bool Build(const HgOptions& options, std::wstring& error);

    CHgRandom Stream(uint64_t tag) const { return m_root.Fork(tag); }

    // Sorted message times of one conversation partner: bursts of messages a few seconds to
    // minutes apart on days spread over [dayFrom, dayTo], more by day than by night.
    static void MakeStamps(CHgRandom& r, uint32_t count, int dayFrom, int dayTo,
                           std::vector<HgStamp>& stamps);
    // A second of the day, weighted towards office hours (workHours: 08:00 to 18:59 only).
    static int PickSecond(CHgRandom& r, bool workHours);

    std::vector<HgContact> contacts;  // [0] the owner, then the peers, then group-only contacts
    uint32_t peerCount = 0;           // contacts 1 .. peerCount are peers
    std::vector<HgGroup> groups;
    std::vector<HgMeeting> meetings;  // in start order
    std::vector<HgDepartment> departments;
    std::vector<HgSms> sms;
    std::vector<HgPicture> pictures;
    int dayFrom = 0;
    int dayTo = 0;

    // Legacy files: their own peers (never in the database) and meetings on distinct days.
    std::vector<HgContact> legacyPeers;
    std::vector<HgMeeting>
        legacyMeetings;  // initiator and attendees: 0 the owner, k legacy peer k-1
    int legacyDayFrom = 0;
    int legacyDayTo = 0;

private:
    CHgRandom m_root{0};
};
