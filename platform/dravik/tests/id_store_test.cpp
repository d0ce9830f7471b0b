// The IDs a scan hears, stored into and found in the scan list.
#include "dravik/group_objects.h"
#include "dravik/id_store.h"
#include "dravik/log_objects.h"
#include "dravik/profile_objects.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The remaining fields stay zero; an ID with value 0 counts as none.
scan_id_record Id(uint32_t value, uint8_t system) {
    scan_id_record id{};
    id.value = value;
    id.system = system;
    return id;
}

// The store returns 1 for a new ID, 0 for a known one and -1 when nothing can be stored. A repeat
// adds to the existing user: 1500 + 500 gives 2000 of air time and two hits, and the later
// lock-out of 255 replaces the first 0.
TEST(IdStore, ActiveIdsJoinTheBankOnceAndAreFoundAgain) {
    Group group;
    auto* bank = new Bank;
    auto* chan = new Chan;
    chan->parm.frequency = 851012500;
    bank->AddObject(chan);
    group.AddObject(bank);

    const scan_id_record talk = Id(4001, 2);
    EXPECT_EQ(scan_store_active_id(chan, &talk, nullptr, 1500, 0), 1) << "new";
    EXPECT_EQ(scan_store_active_id(chan, &talk, nullptr, 500, 255), 0) << "known";
    ASSERT_EQ(bank->Users().size(), 1u);
    auto* user = static_cast<User*>(bank->Users()[0]);
    EXPECT_EQ(user->m_id.value, 4001u);
    EXPECT_EQ(user->m_id.valid, 2);
    EXPECT_EQ(user->m_hits, 2u);
    EXPECT_EQ(user->m_airTime, 2000u);
    EXPECT_EQ(user->m_lockout, 255) << "stored with a lock-out";
    user->m_idOption = 255;

    // Both start at 9 so that a value left unwritten would show.
    uint8_t level = 9, mark = 9;
    EXPECT_EQ(scan_format_user_details(chan, nullptr, &talk, &level, &mark), user);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(mark, 255);
    // The number alone is not enough for a match: 4001 in another system is a different ID, and a
    // failed lookup sets the mark to 0.
    const scan_id_record other_system = Id(4001, 1);
    EXPECT_EQ(scan_format_user_details(chan, nullptr, &other_system, &level, &mark), nullptr);
    EXPECT_EQ(mark, 0);

    const scan_id_record none = Id(0, 2);
    EXPECT_EQ(scan_store_active_id(chan, &none, nullptr, 0, 0), -1);
    EXPECT_EQ(scan_store_active_id(nullptr, &talk, nullptr, 0, 0), -1);
    std::unique_ptr<Range> loose(new Range);
    EXPECT_EQ(scan_store_active_id(loose.get(), &talk, nullptr, 0, 0), -1)
        << "a range outside a bank keeps no IDs";
}

// A channel keeps tones in its own list, with no bank needed. A hit without an ID returns -1 and
// adds nothing.
TEST(IdStore, AChannelKeepsTheTonesItsHitsCarry) {
    Chan chan;
    scan_history_record hit{};
    hit.air_ms = 700;
    EXPECT_EQ(chan.StoreIDCodes(&hit), -1) << "no tone";
    hit.id = Id(1000, 4); // 100.0 Hz CTCSS
    EXPECT_EQ(chan.StoreIDCodes(&hit), 1);
    EXPECT_EQ(chan.StoreIDCodes(&hit), 0);
    ASSERT_EQ(chan.List().size(), 1u);
    EXPECT_EQ(static_cast<User*>(chan.List()[0])->m_hits, 2u);
    EXPECT_EQ(scan_format_user_details(&chan, nullptr, &hit.id, nullptr, nullptr), chan.List()[0]);
}

// The frequency and the talk group meet only at the system, one through a site and the other
// through a pool, so the lookup has to climb from the frequency to find the name.
TEST(IdStore, TalkGroupsOfAProfileNameTheIdsItsFrequenciesHear) {
    Root root;
    auto* system = new System;
    auto* site = new Site;
    auto* freq = new Freq;
    site->AddObject(freq);
    system->AddObject(site);
    auto* pool = new Pool;
    auto* talk = new Talk;
    talk->m_id.value = 100;
    talk->m_id.valid = 12;
    talk->m_alertLevel = 3;
    talk->m_audioMode = 2;
    pool->AddObject(talk);
    system->AddObject(pool);
    root.AddObject(system);
    uint8_t level = 0, mark = 0;
    const scan_id_record id = Id(100, 12);
    EXPECT_EQ(scan_format_user_details(freq, nullptr, &id, &level, &mark), talk);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(mark, 2);
}

// The found frequency is stored as heard, not moved to the range's step: 5340000 / 12500 is 427.2,
// yet 155340000 stays. The modulation comes from the range.
TEST(IdStore, ASearchRangeThatKeepsItsFindsStoresEachFrequencyOnce) {
    Group group;
    auto* bank = new Bank;
    auto* range = new Range;
    range->m_name = "search";
    range->parm.low_limit = 150000000;
    range->parm.high_limit = 160000000;
    range->parm.step = 12500;
    range->parm.modulation = MOD_FM_N;
    bank->AddObject(range);
    group.AddObject(bank);
    Log hit;
    hit.m_frequency = 155340000;
    EXPECT_EQ(scan_search_store(range, &hit, &group, nullptr), 0) << "the range does not keep its finds";
    range->m_flags |= RANGE_OPTION_STORE;
    EXPECT_EQ(scan_search_store(range, &hit, &group, nullptr), 1);
    EXPECT_EQ(scan_search_store(range, &hit, &group, nullptr), 0) << "already stored";
    // The range itself is the bank's first channel, so the find is at index 1.
    ASSERT_EQ(bank->Channels().size(), 2u);
    auto* stored = dynamic_cast<Chan*>(bank->Channels()[1]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Frequency(), 155340000u);
    EXPECT_EQ(stored->Modulation(), MOD_FM_N);
    // No upper limit: the find is stored as a single frequency, not as another range.
    EXPECT_EQ(stored->parm.high_limit, 0u);
}

} // namespace
