/*
 * Checks the rules of the object tree: how a parent sorts new children into lists, moves them,
 * refuses loops, and clones, searches, names and displays what it holds. Many tests start from
 * SampleGroup and reach its bank and channels by casting entries of the group's lists. Each builds
 * its own objects, apart from the application object fetched in the last test. The expected ids,
 * names and counts are written out in the tests, so a change to SampleGroup has to be carried over
 * to them.
 */
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A group with one bank of two channels and one user, and a settings blob.
std::unique_ptr<Group> SampleGroup() {
    // Later tests count on these values: id 10 for the bank, and ids 100 and 101 for the channels,
    // named Fire 0 and Fire 1, at 154,430,000 and 154,445,000.
    auto group = std::make_unique<Group>();
    group->m_name = "County";
    group->m_radioType = 94;
    auto* bank = new Bank;
    bank->m_id = 10;
    bank->m_trunkType = ID_KIND_MOTOROLA_TYPE_I;
    bank->m_fleetMap[1] = 4;
    group->AddObject(bank, 1);
    for (uint32_t i = 0; i < 2; ++i) {
        auto* chan = new Chan;
        chan->m_id = 100 + i;
        chan->m_name = "Fire " + std::to_string(i);
        chan->parm.frequency = 154'430'000 + i * 15'000;
        chan->parm.hang = 2;
        chan->m_markers[9] = 7;
        bank->AddObject(chan, 1);
    }
    auto* user = new User;
    user->m_id.value = 0x2A50;
    user->m_id.valid = ID_KIND_MOTOROLA_TYPE_I;
    bank->AddObject(user, 1);
    scan_fetch_blob(group.get(), 53420009, 255, 2732);
    return group;
}

TEST(ObjectTest, ChildrenGoToTheListTheirKindBelongsIn) {
    auto group = SampleGroup();
    ASSERT_EQ(group->Banks().size(), 1u);
    ASSERT_EQ(group->Blobs().size(), 1u);
    auto* bank = static_cast<Bank*>(group->Banks()[0]);
    EXPECT_EQ(bank->Channels().size(), 2u);
    ASSERT_EQ(bank->Users().size(), 1u);
    EXPECT_EQ(bank->Users()[0]->m_owner, bank);

    // Put first when not appended; moving a child takes it from its old owner.
    auto* first = new Chan;
    bank->AddObject(first, 0);
    EXPECT_EQ(bank->Channels()[0], first);
    auto* other = new Bank;
    group->AddObject(other, 1);
    other->AddObject(first, 1);
    EXPECT_EQ(bank->Channels().size(), 2u);
    EXPECT_EQ(first->m_owner, other);

    // Never below itself: the group stays the top.
    other->AddObject(group.get(), 1);
    // By now first hangs below other, so accepting this would close a loop; other has to keep the
    // group as its owner.
    first->AddObject(other, 1);
    EXPECT_EQ(group->m_owner, nullptr);
    EXPECT_EQ(other->m_owner, group.get());

    EXPECT_TRUE(group->RemoveObject(other));
    EXPECT_FALSE(group->RemoveObject(bank->Channels()[0])) << "not a direct child";
}

// A channel keeps the newest logs of its hits, first; its other children are no logs to count.
TEST(ObjectTest, AnOwnerKeepsItsNewestLogsFirst) {
    struct Case {
        int added;
        std::size_t kept;
    } cases[] = {{1, 20}, {20, 20}, {21, 20}, {25, 20}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        Chan channel;
        auto* digits = new Dtmf;
        channel.AddObject(digits, 1);
        for (int i = 1; i <= c.added; ++i) {
            auto* log = new Log;
            log->m_startTime = i;
            AddNewestLog(&channel, log, c.kept);
            // Added once the first log is in, so the trimming that follows has children of other
            // kinds to step over.
            if (i == 1) channel.AddObject(new Note, 1);
        }
        std::vector<int64_t> starts;
        int others = 0;
        for (Object* child : channel.List(channel.ListFor(OBJECT_TYPE_LOG)))
            if (child->Type() == OBJECT_TYPE_LOG)
                starts.push_back(static_cast<Log*>(child)->m_startTime);
            else
                ++others;
        // Adding 25 with a limit of 20 keeps 20 logs, starting at 25 and ending at 25 - 20 + 1 =
        // 6; adding 1 keeps just that one.
        const std::size_t expected = std::min<std::size_t>(std::size_t(c.added), c.kept);
        ASSERT_EQ(starts.size(), expected);
        EXPECT_EQ(starts.front(), c.added) << "the newest first";
        EXPECT_EQ(starts.back(), c.added - int64_t(expected) + 1) << "the oldest kept";
        EXPECT_EQ(others, 2) << "the digits and the note stay";
        EXPECT_EQ(digits->m_owner, &channel);
    }
}

// DropOK only answers a question about const objects, so objects on the stack can serve as dropped
// ones. The table also shows that a child may be dropped again on the owner it already has: bank
// accepts its own second channel.
TEST(ObjectTest, DropOkRefusesItselfItsAncestorsAndKindsItDoesNotHold) {
    auto group = SampleGroup();
    auto* bank = static_cast<Bank*>(group->Banks()[0]);
    Object* chan = bank->Channels()[0];
    Chan loose;
    Bank looseBank;
    // Copies a group takes from other trees: banks of systems and sites, channels of frequencies.
    System looseSystem;
    Freq looseFreq;
    struct Case {
        const Object* target;
        const Object* dropped;
        bool ok;
    } cases[] = {
        {bank, &loose, true},
        {group.get(), &looseBank, true},
        {bank, bank, false},
        {bank, group.get(), false}, // onto its own descendant
        {chan, bank, false},
        {group.get(), &loose, false},
        {bank, nullptr, false},
        {bank, bank->Channels()[1], true},
        {group.get(), &looseSystem, true},
        {bank, &looseSystem, true},
        {chan, &looseFreq, true},
        {group.get(), &looseFreq, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target->descr() + " <- " + (c.dropped ? c.dropped->descr() : "null"));
        EXPECT_EQ(c.target->DropOK(c.dropped), c.ok);
    }
}

TEST(ObjectTest, CloneIsDeepAndIndependent) {
    auto group = SampleGroup();
    std::unique_ptr<Object> copy(group->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_owner, nullptr);
    // Compared before the copy is changed below. Equal bytes cover whatever write() emits; the
    // owner links are checked separately.
    EXPECT_EQ(copy->write(), group->write());

    auto* copiedBank = static_cast<Bank*>(copy->List()[0]);
    auto* copiedChan = static_cast<Chan*>(copiedBank->Channels()[0]);
    EXPECT_EQ(copiedChan->m_owner, copiedBank);
    copiedChan->m_name = "changed";
    copiedChan->parm.frequency = 1;
    copiedBank->RemoveObject(copiedBank->Channels()[1]);

    auto* bank = static_cast<Bank*>(group->Banks()[0]);
    EXPECT_EQ(bank->Channels().size(), 2u);
    EXPECT_EQ(bank->Channels()[0]->m_name, "Fire 0");
    EXPECT_EQ(static_cast<Chan*>(bank->Channels()[0])->Frequency(), 154'430'000u);
}

TEST(ObjectTest, LocateValidObjectAndStatistics) {
    auto group = SampleGroup();
    auto* bank = static_cast<Bank*>(group->Banks()[0]);
    EXPECT_EQ(group->Locate(101), bank->Channels()[1]);
    EXPECT_EQ(group->Locate(999), nullptr);
    EXPECT_TRUE(Object::ValidObject(group.get(), bank->Users()[0]));
    Chan stranger;
    EXPECT_FALSE(Object::ValidObject(group.get(), &stranger));
    EXPECT_FALSE(Object::ValidObject(group.get(), nullptr));

    bank->Channels()[0]->m_hits = 3;
    bank->Channels()[0]->m_airTime = 5000;
    bank->m_lastTime = 1;
    // The counters were set on a channel and on its bank, so the reset from the group has to reach
    // both levels below it.
    group->ResetStatistics();
    EXPECT_EQ(bank->Channels()[0]->m_hits, 0u);
    EXPECT_EQ(bank->Channels()[0]->m_airTime, 0u);
    EXPECT_EQ(bank->m_lastTime, 0);
}

TEST(ObjectTest, EmptinessAndDescriptions) {
    Chan chan;
    EXPECT_TRUE(chan.IsEmpty());
    chan.parm.frequency = 1;
    EXPECT_FALSE(chan.IsEmpty());
    chan.reset();
    EXPECT_TRUE(chan.IsEmpty());
    Range range;
    range.parm.high_limit = 30'000'000;
    EXPECT_FALSE(range.IsEmpty());
    User user;
    EXPECT_TRUE(user.IsEmpty());
    user.m_id.flags = ID_FLAG_INDIVIDUAL;
    EXPECT_FALSE(user.IsEmpty());
    EXPECT_EQ(Chan(OBJECT_TYPE_CHAN_ALT).descr(), "Channel");
    EXPECT_EQ(Range().descr(), "Search Range");
    EXPECT_EQ(ObjectTypeDescription(12345), "Unknown");
}

// Writes bytes at the named offsets and reads them back through the accessors, so moving a field
// in the record without its offset, or the reverse, fails here.
TEST(ObjectTest, ChannelParmSitsAtItsOffsets) {
    scan_vfo_record record{};
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    bytes[parm_offsets::kKind] = ID_KIND_CTCSS;
    bytes[parm_offsets::kDelay] = 5;
    bytes[parm_offsets::kChannelNumber] = 42;
    bytes[parm_offsets::kModulation] = 1;
    Chan chan;
    chan.SetParm(&record);
    EXPECT_EQ(chan.Kind(), ID_KIND_CTCSS);
    EXPECT_EQ(chan.Delay(), 5);
    EXPECT_EQ(chan.ChannelNumber(), 42);
    EXPECT_EQ(chan.Modulation(), 1);
}

class RecordingTree : public ObjectTree {
public:
    ObjectTreeItem InsertObjectItem(const std::string& text, int, int, ObjectTreeItem parent, ObjectTreeItem,
                                    Object*) override {
        items.push_back({text, parent});
        // The handle is the one-based position of the item: the first insert returns 1, never
        // null, and handle n belongs to items[n - 1]. It is only a number in pointer form and must
        // not be dereferenced.
        return reinterpret_cast<ObjectTreeItem>(items.size());
    }
    struct Item {
        std::string text;
        ObjectTreeItem parent;
    };
    std::vector<Item> items;
};

TEST(ObjectTest, TreeInsertSkipsEmptyChildrenUnlessAsked) {
    auto group = SampleGroup();
    static_cast<Bank*>(group->Banks()[0])->AddObject(new Chan, 1); // empty
    RecordingTree all, filled;
    group->TreeInsert(&all, nullptr, nullptr, 1);
    group->TreeInsert(&filled, nullptr, nullptr, 0);
    EXPECT_EQ(all.items.size(), 7u);    // group, bank, 3 channels, user, blob
    EXPECT_EQ(filled.items.size(), 6u); // the empty channel left out
    EXPECT_EQ(all.items[0].text, "County");
    EXPECT_EQ(all.items[1].parent, reinterpret_cast<ObjectTreeItem>(1));
    // TreeInsert stores the tree it was given, so the second call replaces the first.
    EXPECT_EQ(group->m_tree, &filled);
}

TEST(ObjectTest, AlphaTagsStayUniqueAmongSiblingsUnlessForced) {
    Root root;
    auto* a = new System;
    auto* b = new System;
    root.AddObject(a, 1);
    root.AddObject(b, 1);
    // The result 0 means the tag was taken and 1 that it was refused. The comparison with siblings
    // ignores case, a refused tag leaves the old one in place, and a second argument of 1 lets a
    // duplicate through.
    EXPECT_EQ(a->SetAlphaTag("County", 0), 0);
    EXPECT_EQ(b->SetAlphaTag("county", 0), 1);
    EXPECT_EQ(b->GetAlphaTag(), "");
    EXPECT_EQ(b->SetAlphaTag("county", 1), 0);
    EXPECT_EQ(b->GetAlphaTag(), "county");

    // A comma becomes a space and outer blanks go, so "Fire, North" keeps two spaces in the
    // middle. Tags hold 16 characters, and blanks are trimmed again after the cut: the 17
    // characters of "Fifteen chars   y" lose the y, then the three spaces. A tag with nothing left
    // returns 1.
    struct Case {
        std::string in, out;
        int result;
    } cases[] = {
        {"  Fire, North  ", "Fire  North", 0},
        {"A very long name for a scanner", "A very long name", 0},
        {"Sixteen chars  x", "Sixteen chars  x", 0},
        {"Fifteen chars   y", "Fifteen chars", 0},
        {"  ,  ", "", 1},
    };
    // Taken by value because NormalizeAlphaTag edits the string in place; the trace below copies
    // the input before that happens.
    for (Case c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DRMBase::NormalizeAlphaTag(c.in), c.result);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(ObjectTest, ProfileWalksVisitOneKindInOrder) {
    System system;
    // Sites and pools are added in turn, so each walk must skip the other kind. The Next calls
    // take no argument and continue from the last call, so a walk has to begin with First.
    for (int i = 0; i < 3; ++i) {
        auto* site = new Site;
        site->m_name = "site" + std::to_string(i);
        system.AddObject(site, 1);
        system.AddObject(new Pool, 1);
    }
    std::string order;
    for (Site* s = system.GetFirstSite(); s; s = system.GetNextSite())
        order += s->m_name + ";";
    EXPECT_EQ(order, "site0;site1;site2;");
    int pools = 0;
    for (Pool* p = system.GetFirstPool(); p; p = system.GetNextPool())
        ++pools;
    EXPECT_EQ(pools, 3);
}

TEST(ObjectTest, RosterFindsTagsInItsLoadedEntriesOnly) {
    Roster roster;
    auto* loaded = new Slot;
    auto* empty = new Slot;
    // The slot without an object comes first, so the search has to step over it to reach the
    // loaded one.
    roster.AddObject(empty, 1);
    roster.AddObject(loaded, 1);
    auto group = SampleGroup();
    loaded->m_object = group.get(); // normally the entry's file record owns it
    EXPECT_EQ(roster.TagToObject(101), static_cast<Bank*>(group->Banks()[0])->Channels()[1]);
    EXPECT_EQ(roster.TagToObject(4242), nullptr);
    // Also matters for teardown: group is destroyed before roster, and without this the slot would
    // still point at it.
    loaded->m_object = nullptr;
    EXPECT_EQ(roster.TagToObject(101), nullptr);
}

TEST(ObjectTest, ApplicationCreatesEveryKnownKind) {
    CScanApp* app = CScanApp::GetScanApp();
    for (uint32_t type : {OBJECT_TYPE_GROUP, OBJECT_TYPE_CHAN_ALT, OBJECT_TYPE_TRAY, OBJECT_TYPE_TALK}) {
        // The caller owns what is created. For the alternate channel code, the Type() check below
        // proves that the requested code is kept and not replaced by the plain one.
        std::unique_ptr<Object> object(app->CreateDynamicObject(type));
        ASSERT_TRUE(object) << type;
        EXPECT_EQ(object->Type(), type);
    }
    EXPECT_EQ(app->CreateDynamicObject(53530001), nullptr);
}

} // namespace
