// The super tactical display's model: which reports mark which cells, the queue's limit, item
// comparison and in-place refresh, the index keys, the layout search, and the items built from
// radio memories, scan lists and DMA profiles.
#include "logs/super_tactical_model.h"
#include "logs/tests/dma_profile_sample.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/profile_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Checks the super tactical model without a window. The fixture lays out six items for two radios
// by hand, indexes them and queues device reports; ApplyUpdates then takes the reports in order,
// finds a cell by radio and tag or else by radio and alpha tag, and calls m_refreshCell for what
// changed. The indexes hold positions in the item array, so IndexItems has to follow a new array.
// The tests without the fixture call the model's static functions for comparing items, searching a
// layout and building items from radio documents.
STITEM Item(uint32_t type, uint32_t tag, const std::string& label, const std::string& radio) {
    STITEM item;
    item.type = type;
    item.tag = tag;
    item.label = label;
    item.radioName = radio;
    return item;
}

// The clock; radio R1 with Alpha (tag 10) and Bravo (tag 11); radio R2 with Alpha (tag 10 too).
constexpr int kR1 = 1, kAlpha = 2, kBravo = 3, kR2 = 4, kR2Alpha = 5;

// The order of the items made in SetUp is what kR1 to kR2Alpha stand for; an item inserted there
// shifts the constants after it.
class SuperTacticalModelTest : public ::testing::Test {
protected:
    // Also called by hand between table cases, so it has to replace the items completely: new
    // items are idle and their radios have no active cell.
    void SetUp() override {
        model.m_items = std::make_unique<STITEMArray>(STITEMArray{
            Item(ST_TYPE_CLOCK, 0, kSuperTacticalClockSample, ""), Item(ST_TYPE_RADIO, 0, "R1", "R1"),
            Item(OBJECT_TYPE_CHAN, 10, "Alpha", "R1"), Item(OBJECT_TYPE_CHAN, 11, " Bravo ", "R1"),
            Item(ST_TYPE_RADIO, 0, "R2", "R2"), Item(OBJECT_TYPE_CHAN, 10, "Alpha", "R2")});
        model.IndexItems();
        // Notes the position of each cell the model asks to redraw, in the order asked; a test
        // that counts them clears the list first.
        model.m_refreshCell = [this](int index) { refreshed.push_back(index); };
    }
    // Queues one report as a radio would send it; nothing changes in the items until ApplyUpdates
    // runs. The device block ends with this call, so the queue cannot rely on it afterwards.
    void Report(const char* rig, uint8_t kind, uint32_t tag, const char* alpha = "", uint8_t squelch = 0,
                uint32_t value1 = 0) {
        auto status = std::make_unique<device>();
        std::memset(status.get(), 0, sizeof(device));
        status->current_vfo.channel_tag = int32_t(tag);
        status->squelch_open = squelch;
        // At most the size of the field is copied. A shorter text is ended by the zeros set above;
        // one that fills the field has no terminator.
        std::memcpy(status->text_1, alpha, std::min<size_t>(std::strlen(alpha), sizeof status->text_1));
        model.QueueUpdate(rig, kind, *status, value1, 0);
    }
    // The reference points into the current array, so it must not be asked for while m_items is
    // moved away, nor kept across a new SetUp.
    const STITEM& At(int index) { return (*model.m_items)[size_t(index)]; }

    SuperTacticalModel model;
    std::vector<int> refreshed;
};

TEST_F(SuperTacticalModelTest, IndexKeysNameTheRadioAndTheTrimmedLabel) {
    // The clock has no radio name and goes under NO_RIG, a radio goes under its name alone, and an
    // object adds its label. " Bravo " was given with blanks, which the key drops.
    const std::pair<std::string, int> keys[] = {{"NO_RIG::12/27/2013 - 23:59:46", 0},
                                                {"R1", kR1},
                                                {"R1::Alpha", kAlpha},
                                                {"R1::Bravo", kBravo},
                                                {"R2", kR2},
                                                {"R2::Alpha", kR2Alpha}};
    for (const auto& [key, index] : keys) {
        SCOPED_TRACE(key);
        // Looked up with count first: operator[] would insert a missing key with position 0, which
        // is the clock's.
        ASSERT_EQ(model.m_nameIndex.count(key), 1u);
        EXPECT_EQ(model.m_nameIndex[key], index);
    }
    // Equal sizes show that the index holds no key beyond the six listed.
    EXPECT_EQ(model.m_nameIndex.size(), std::size(keys));
    // Each radio's document hands out its own tags: a tag is known with its radio.
    EXPECT_EQ(model.m_keyIndex[STObjectKey("R1", 10)], kAlpha);
    EXPECT_EQ(model.m_keyIndex[STObjectKey("R2", 10)], kR2Alpha);
    EXPECT_EQ(model.m_keyIndex[STObjectKey("R1", 11)], kBravo);
    // Tag 11 exists only on R1. Asking with count keeps the lookup from adding the key.
    EXPECT_EQ(model.m_keyIndex.count(STObjectKey("R2", 11)), 0u);
    EXPECT_TRUE(model.m_indexed);
}

TEST_F(SuperTacticalModelTest, ReportsMarkAndReleaseCells) {
    struct Step {
        const char* rig;
        uint8_t kind;
        uint32_t tag;
        const char* alpha;
        uint8_t squelch;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<int, uint8_t>> active; // cells expected active, with their byte
        // Position of the cell the radio matched last, -1 before a match. It outlives the
        // activity: after a release without a new match it still names the old cell.
        int r1ActiveIndex;
        int r2ActiveIndex;
    };
    // Traced for "another cell releases the first": kind 27 with tag 11 sets cell 3 to 255 and
    // R1's index to 3; kind 5 with tag 0 then finds "Alpha" by name, so cell 3 falls to 0, cell 2
    // becomes 255 and the index 2.
    const Case cases[] = {
        {"kind 5 on a tag", {{"R1", 5, 11, "", 0}}, {{kBravo, 255}}, kBravo, -1},
        {"kinds 6, 26 and 27 stand too",
         {{"R1", 6, 11, "", 0}, {"R1", 26, 11, "", 0}},
         {{kBravo, 255}},
         kBravo,
         -1},
        {"another cell releases the first",
         {{"R1", 27, 11, "", 0}, {"R1", 5, 0, "Alpha", 0}},
         {{kAlpha, 255}},
         kAlpha,
         -1},
        {"kind 7 with squelch open takes its byte", {{"R1", 7, 11, "", 9}}, {{kBravo, 9}}, kBravo, -1},
        {"kind 7 with squelch 0 makes the matched cell idle",
         {{"R1", 5, 11, "", 0}, {"R1", 7, 11, "", 0}},
         {},
         kBravo,
         -1},
        {"kind 7 on an idle cell changes nothing, not even a release",
         {{"R1", 5, 0, "Alpha", 0}, {"R1", 7, 11, "", 0}},
         {{kAlpha, 255}},
         kAlpha,
         -1},
        {"a repeated report changes nothing",
         {{"R1", 5, 11, "", 0}, {"R1", 5, 11, "", 0}},
         {{kBravo, 255}},
         kBravo,
         -1},
        {"alpha-tag fallback for an unknown tag",
         {{"R1", 5, 99, "  Bravo  ", 0}},
         {{kBravo, 255}},
         kBravo,
         -1},
        {"no match releases but keeps the index",
         {{"R1", 5, 11, "", 0}, {"R1", 5, 99, "Nothing", 0}},
         {},
         kBravo,
         -1},
        {"a tag another radio shares lands on the reporting radio's cell",
         {{"R1", 5, 10, "", 0}, {"R2", 5, 10, "", 0}},
         {{kAlpha, 255}, {kR2Alpha, 255}},
         kAlpha,
         kR2Alpha},
        {"a tag only another radio has falls back to the alpha tag",
         {{"R2", 5, 11, "Alpha", 0}},
         {{kR2Alpha, 255}},
         -1,
         kR2Alpha},
        {"an unknown radio is dropped", {{"R9", 5, 11, "", 0}}, {}, -1, -1},
        {"another kind stops", {{"R2", 5, 0, "Alpha", 0}, {"R2", 1, 0, "Alpha", 0}}, {}, -1, kR2Alpha},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one model, so each starts again from idle items; the queue is already
        // empty from the ApplyUpdates before.
        SetUp();
        for (const Step& s : c.steps)
            Report(s.rig, s.kind, s.tag, s.alpha, s.squelch);
        // The steps are queued together and applied in one go, so a later step acts on the state
        // left by the earlier ones.
        model.ApplyUpdates();
        EXPECT_TRUE(model.m_queue.empty());
        for (int i = 0; i < int(model.m_items->size()); ++i) {
            // A cell that the case does not list must be idle, the clock and the radio cells
            // included.
            uint8_t expected = 0;
            for (const auto& [index, byte] : c.active)
                if (index == i) expected = byte;
            EXPECT_EQ(At(i).active, expected) << "cell " << i;
        }
        EXPECT_EQ(At(kR1).activeIndex, c.r1ActiveIndex);
        EXPECT_EQ(At(kR2).activeIndex, c.r2ActiveIndex);
    }
}

TEST_F(SuperTacticalModelTest, TheQueueKeepsTheNewest100AndWaitsForItems) {
    // The reports differ only in value1. With room for 100, number 101 pushes out number 1, which
    // leaves 2 at the front and 101 at the back.
    for (uint32_t i = 1; i <= 101; ++i)
        Report("R1", 5, 11, "", 0, i);
    ASSERT_EQ(model.m_queue.size(), 100u);
    EXPECT_EQ(model.m_queue.front().value1, 2u) << "the oldest report went";
    EXPECT_EQ(model.m_queue.back().value1, 101u);
    // Without items nothing is taken off the queue.
    auto items = std::move(model.m_items);
    model.ApplyUpdates();
    EXPECT_EQ(model.m_queue.size(), 100u);
    // The same array comes back in the same order, so the positions in the indexes still hold
    // without a new IndexItems.
    model.m_items = std::move(items);
    model.ApplyUpdates();
    EXPECT_TRUE(model.m_queue.empty());
    EXPECT_EQ(At(kBravo).hit, 255);
}

TEST_F(SuperTacticalModelTest, ACellThatCannotBeDrawnKeepsItsNewState) {
    // ApplyUpdates has to contain this exception: if it got out, the test would end here, and the
    // cell and its radio must be marked in spite of it.
    model.m_refreshCell = [](int) { throw std::runtime_error("gone"); };
    Report("R1", 5, 11);
    model.ApplyUpdates();
    EXPECT_EQ(At(kBravo).active, 255);
    EXPECT_EQ(At(kR1).activeIndex, kBravo);
}

TEST(SuperTacticalItems, CompareItemsTellsStructureFromContent) {
    const STITEM base = Item(OBJECT_TYPE_CHAN, 10, "Alpha", "R1");
    struct Case {
        const char* name;
        std::function<void(STITEM&)> change;
        int expected;
    };
    // -1 stands for a difference in what the item is, which needs a new layout; 1 for a difference
    // in what it shows, which can be redrawn in place; 0 for none that counts. Case matters in a
    // label but not in a radio's name.
    const Case cases[] = {
        {"nothing", [](STITEM&) {}, 0},
        {"tag", [](STITEM& i) { i.tag = 11; }, -1},
        {"type", [](STITEM& i) { i.type = OBJECT_TYPE_RANGE; }, -1},
        {"own id", [](STITEM& i) { i.ownId = 3; }, -1},
        {"radio", [](STITEM& i) { i.radioName = "R2"; }, -1},
        {"radio's case only", [](STITEM& i) { i.radioName = "r1"; }, 0},
        {"label", [](STITEM& i) { i.label = "alpha"; }, 1},
        {"frequency", [](STITEM& i) { i.frequency = 1; }, 1},
        {"id", [](STITEM& i) { i.id.value = 5; }, 1},
        {"lock-out", [](STITEM& i) { i.lockedOut = 255; }, 1},
        {"colour", [](STITEM& i) { i.color = 2; }, 1},
        {"activity is not compared", [](STITEM& i) { i.active = 255, i.hit = 255, i.activeIndex = 4; }, 0},
        {"nor the parent", [](STITEM& i) { i.parentTag = 1, i.parentName = "Bank"; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied anew for each case, so one change does not carry into the next.
        STITEM fresh = base;
        c.change(fresh);
        EXPECT_EQ(SuperTacticalModel::CompareItems(base, fresh), c.expected);
    }
}

TEST_F(SuperTacticalModelTest, ARenameRefreshesInPlaceAndKeepsTheActivity) {
    Report("R1", 5, 11);
    model.ApplyUpdates();
    // Applying the report redrew cells too; they are dropped so that only the rename's redraw is
    // counted.
    refreshed.clear();
    STITEMArray fresh = *model.m_items;
    fresh[kBravo].label = "Bravo 2";
    // A freshly built array knows no activity. The refresh must take the new label from it but
    // keep the model's own 255.
    fresh[kBravo].active = 0;
    EXPECT_EQ(model.CompareAndRefresh(fresh), 0);
    EXPECT_EQ(At(kBravo).label, "Bravo 2");
    EXPECT_EQ(At(kBravo).active, 255);
    // One cell differs, so one cell is redrawn.
    EXPECT_EQ(refreshed, std::vector<int>{kBravo});

    fresh.pop_back();
    EXPECT_EQ(model.CompareAndRefresh(fresh), -1) << "an object fewer";
    // The flag works once: the model's own items compare as changed while it is set, the call
    // clears it, and the next call answers 0.
    model.m_resized = true;
    EXPECT_EQ(model.CompareAndRefresh(*model.m_items), -1) << "a resized view lays out again";
    EXPECT_FALSE(model.m_resized);
    EXPECT_EQ(model.CompareAndRefresh(*model.m_items), 0);
}

TEST(SuperTacticalItems, TheLayoutTakesTheLargestTextThatFits) {
    // Labels measure half the text height per character.
    const auto measure = [](const std::string& label, int h) { return int(label.size()) * h / 2; };
    const auto items = [](int count, size_t length) {
        return STITEMArray(size_t(count), Item(OBJECT_TYPE_CHAN, 1, std::string(length, 'x'), "R"));
    };
    struct Case {
        const char* name;
        int width, height, count;
        size_t length;
        // In the order rows, columns, text height.
        SuperTacticalModel::Layout expected;
    };
    const Case cases[] = {
        // 480 / 48 = 10 rows exactly filled by 10 items: one column, 1000 - 11 wide.
        {"an exact fit at the largest height", 1000, 480, 10, 4, {10, 1, 48}},
        // 20 items in 10 rows: 2 columns of 489 text pixels, less the button (h + 2), must hold
        // 20 characters of h / 2: 11 h <= 487 first at 44.
        {"a smaller height when a label is too wide", 1000, 480, 20, 20, {10, 2, 44}},
        {"nothing fits: the last height tried", 200, 480, 30, 60, {48, 1, 0}},
        {"lower than 48 pixels: nine rows' worth of columns", 800, 40, 20, 4, {7, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout =
            SuperTacticalModel::SearchLayout(c.width, c.height, items(c.count, c.length), measure);
        EXPECT_EQ(layout.rows, c.expected.rows);
        EXPECT_EQ(layout.cols, c.expected.cols);
        EXPECT_EQ(layout.textHeight, c.expected.textHeight);
    }
}

TEST(SuperTacticalItems, ItemsFollowTheRadiosDocuments) {
    // A radio memory: one bank with two channels (one empty) and a user ID.
    Group memory;
    auto* bank = new Bank;
    bank->m_id = 100;
    bank->m_name = "Fire";
    // The colour sits in the upper four bits: 0x30 shifted right by 4 is 3. The channel below sets
    // none there and shows the bank's.
    bank->m_flags2 = 0x30; // colour 3
    memory.AddObject(bank);
    auto* channel = new Chan;
    channel->m_id = 101;
    channel->m_name = "Dispatch";
    channel->parm.frequency = 154000000;
    channel->m_lockout = 255;
    channel->m_flags = kChannelPermanentLockOut;
    channel->m_flags2 = 0x1;
    bank->AddObject(channel);
    bank->AddObject(new Chan); // empty: no item
    auto* user = new User;
    user->m_id.value = 1234;
    user->m_id.valid = 12;
    // User has an m_id of its own, the radio ID, which hides the object's tag of the same name;
    // the tag needs the qualified name.
    user->Object::m_id = 102;
    user->m_name = "Engine 1";
    bank->AddObject(user);

    // A scan list holding a range and a DMA profile with a conventional and a trunked system.
    Roster list;
    auto* rangeSlot = new Slot;
    Range range;
    range.m_id = 200;
    range.m_name = "Air";
    range.parm.low_limit = 118000000;
    range.parm.high_limit = 137000000;
    range.parm.frequency = 118000000;
    // The slot only points at the range, which lives on this test's stack; the pointer is cleared
    // at the end.
    rangeSlot->m_object = &range;
    list.AddObject(rangeSlot);
    list.AddObject(new Slot); // no object: skipped
    DmaProfileSample dma;
    Root& profile = dma.profile;
    Site* site = dma.site;
    Freq* frequency = dma.frequency;
    Talk* talk = dma.talk;
    // The profile's states where the scanner's view keeps them.
    site->m_attenuation = 255;
    frequency->m_lockedOut = 255;
    frequency->m_optionFlag = 255;
    talk->m_lockedOut = 255;
    talk->m_optionFlag = 255;
    auto* profileSlot = new Slot;
    profileSlot->m_object = &profile;
    list.AddObject(profileSlot);

    STITEMArray items;
    STObjectTable objects;
    // "Closed" has no document and yields no item at all, not even its radio cell.
    SuperTacticalModel::BuildItems(
        {{"Memory", &memory, "BC-1"}, {"Closed", nullptr, ""}, {"Lists", &list, "R-2"}}, items, objects);
    struct Expected {
        uint32_t type;
        const char* label;
        const char* radio;
    };
    // Each radio is followed by its objects, a parent before its children. From the profile come
    // the site, frequency, pool and talk group, while the two systems above them get no cell.
    const Expected expected[] = {
        {ST_TYPE_CLOCK, kSuperTacticalClockSample, ""},
        {ST_TYPE_RADIO, "Memory", "Memory"},
        {OBJECT_TYPE_BANK, "Fire", "Memory"},
        {OBJECT_TYPE_CHAN, "Dispatch", "Memory"},
        {OBJECT_TYPE_USER, "Engine 1", "Memory"},
        {ST_TYPE_RADIO, "Lists", "Lists"},
        {OBJECT_TYPE_RANGE, "", "Lists"},
        {OBJECT_TYPE_SITE, "County", "Lists"},
        {OBJECT_TYPE_FREQ, "Ops", "Lists"},
        {OBJECT_TYPE_POOL, "Police", "Lists"},
        {OBJECT_TYPE_TALK, "Patrol", "Lists"},
    };
    // A wrong count stops the test, since the checks below index up to items[10].
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].type, expected[i].type);
        EXPECT_EQ(items[i].label, expected[i].label);
        EXPECT_EQ(items[i].radioName, expected[i].radio);
    }
    EXPECT_EQ(items[1].info, "BC-1");
    const STITEM& dispatch = items[3];
    EXPECT_EQ(dispatch.frequency, 154000000u);
    EXPECT_EQ(dispatch.lockedOut, 255);
    EXPECT_EQ(dispatch.permLockedOut, 255);
    EXPECT_EQ(dispatch.option1, 255);
    EXPECT_EQ(dispatch.color, 3) << "the bank's colour";
    EXPECT_EQ(dispatch.parentTag, 100u);
    EXPECT_EQ(dispatch.parentName, "Fire");
    EXPECT_EQ(items[4].id.value, 1234u);
    EXPECT_EQ(items[6].rangeLow, 118000000u);
    EXPECT_EQ(items[6].rangeHigh, 137000000u);
    // The parent ids 300 and 400, the own id 5005 and the names are those of the DMA sample, not
    // set in this test.
    EXPECT_EQ(items[8].parentId, 300u);
    EXPECT_EQ(items[8].frequency, 453000000u);
    EXPECT_EQ(items[10].ownId, 5005u);
    EXPECT_EQ(items[10].parentId, 400u);
    EXPECT_EQ(items[10].systemType, 12);
    struct States {
        size_t index;
        uint8_t lockedOut, option1, option2;
    };
    // The site's attenuation arrives as option1; the option flag of the frequency and the talk
    // group arrives as option2.
    for (const States& s : {States{7, 0, 255, 0}, States{8, 255, 0, 255}, States{10, 255, 0, 255}}) {
        SCOPED_TRACE(items[s.index].label);
        EXPECT_EQ(items[s.index].lockedOut, s.lockedOut);
        EXPECT_EQ(items[s.index].option1, s.option1);
        EXPECT_EQ(items[s.index].option2, s.option2);
    }
    // The table hands back the document's own object under radio name and tag; for a slot that is
    // the object it points at, not the slot.
    EXPECT_EQ(objects.at(STObjectKey("Memory", 101)), channel);
    EXPECT_EQ(objects.at(STObjectKey("Lists", 200)), &range);
    EXPECT_EQ(objects.count(STObjectKey("Memory", 0)), 0u) << "the radio roots are not entered";

    // With no radio window open only the clock is left.
    STITEMArray alone;
    SuperTacticalModel::BuildItems({}, alone, objects);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].type, ST_TYPE_CLOCK);
    // Locals go in reverse order, so the range and the profile end before the list; its slots must
    // not point at them by then.
    rangeSlot->m_object = nullptr;
    profileSlot->m_object = nullptr;
}

} // namespace
