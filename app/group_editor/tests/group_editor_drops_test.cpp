// Drops on the group tree: entries made from frequencies, channels, talk groups and user IDs,
// whole banks from systems and sites with the trunking record, the refusals, and the dragged
// objects left as they were.
#include "group_editor_fixture.h"

#include "dravik/blob_layouts.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds source objects in memory, drops them on the tree of a group opened from disk, and
// compares the result code with what the banks, channels and tree then hold. The group has to be
// written first, then opened, then dropped on, since Open loads whatever file lies at the
// fixture's path. Make, Frequency and MakeSystem supply the sources, and Drop passes them to the
// tree view. Two tests also save the document and read the file back, so values must survive the
// file as well as the drop.
constexpr int kAllowed = int(OBJECT_DROP_ALLOWED);
constexpr int kRefused = int(OBJECT_DROP_REFUSED);

// With a null owner the new object belongs to nobody and the caller has to keep the pointer.
// Otherwise it is added to the owner at once, so children appear in the order of the calls.
template <class T> T* Make(Object* owner, const std::string& name) {
    auto* object = new T;
    object->m_name = name;
    if (owner) owner->AddObject(object, 1);
    return object;
}

// The frequency is in hertz: 121900000 stands for 121.9 MHz.
Freq* Frequency(Site* site, const std::string& name, uint32_t hz, const std::string& info = "") {
    auto* frequency = Make<Freq>(site, name);
    frequency->m_frequency = hz;
    frequency->m_info = info;
    return frequency;
}

// A system of `kind` with `sites` sites of two frequencies each and a pool of one talk group.
std::unique_ptr<System> MakeSystem(uint8_t kind, int sites) {
    auto system = std::make_unique<System>();
    system->m_name = "Metro";
    system->m_systemKind = kind;
    // Each site is shifted by 100 kHz so that no frequency repeats: Control 1 is 851.0125 MHz and
    // Control 2 is 851.1125 MHz.
    for (int s = 0; s < sites; ++s) {
        auto* site = Make<Site>(system.get(), "Site " + std::to_string(s + 1));
        site->m_mbpBase[0] = 851000000;
        // Entry 1 is skipped on purpose of the data: with a gap between entries 0 and 2, a copy
        // that closes up the entries gives a different result from one that keeps their positions.
        site->m_mbpBase[2] = 866000000;
        site->m_mbpSpacing[2] = 12500;
        site->m_mbpOffset[2] = 600;
        // The control frequency is added before the voice one, and the tests rely on this when
        // they expect "Control 1" as a bank's first channel.
        Frequency(site, "Control " + std::to_string(s + 1), 851012500 + uint32_t(s) * 100000);
        Frequency(site, "Voice " + std::to_string(s + 1), 852012500 + uint32_t(s) * 100000);
    }
    auto* pool = Make<Pool>(system.get(), "Police");
    Make<Talk>(pool, "Dispatch")->m_id.value = 4001;
    return system;
}

} // namespace

class GroupDropsTest : public GroupEditorTest {
protected:
    int Drop(Object* target, Object* source) { return Tree()->DropObject(target, source); }
};

TEST_F(GroupDropsTest, AFrequencyFillsAnEmptyChannelOrANewOneUnlessTheBankIsFixed) {
    struct Case {
        const char* what;
        uint32_t groupFlags;
        bool keepEmptyChannels; // a fixed group holds the radio's ten channels per bank
        int result;
    };
    const Case cases[] = {
        {"flexible, no empty channel: appended", 0, false, kAllowed},
        {"fixed with empty channels: the first is filled", 1, true, kAllowed},
        {"fixed without one: refused", 1, false, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteGroup(kSimulatedType, c.groupFlags);
        ASSERT_NE(Open(), nullptr);
        Bank* fire = BankAt(0);
        // Stays null unless the case keeps its empty channels; the check after the drop uses that
        // to tell a filled channel from an appended one.
        Object* firstEmpty = nullptr;
        for (Object* entry : fire->Channels()) {
            auto* channel = static_cast<Chan*>(entry);
            if (channel->parm.frequency != 0) continue;
            // A frequency of 0 marks a channel as empty. Giving each such channel 160 MHz leaves
            // the drop no slot to fill, which is what the third case needs.
            if (!c.keepEmptyChannels)
                channel->parm.frequency = 160000000;
            else if (!firstEmpty)
                firstEmpty = channel;
        }
        // The channels were changed directly, behind the tree's back, so the tree is rebuilt
        // before the drop works on it.
        Tree()->RebuildTree();
        // Counted after the preparation, so a difference can come only from the drop.
        const size_t channels = fire->Channels().size();
        Site site;
        Freq* frequency = Frequency(&site, "Ground", 121900000, "tower");
        frequency->m_modulation = 1;
        EXPECT_EQ(Drop(fire, frequency), c.result);
        // Only the flexible group grows. In a fixed one the count stays the same whether the drop
        // filled a channel or was refused.
        EXPECT_EQ(fire->Channels().size(), channels + (c.groupFlags == 0 ? 1 : 0));
        if (c.result == kAllowed) {
            // An appended channel is the last of the bank; a filled one is the empty channel
            // remembered before the drop.
            auto* made = static_cast<Chan*>(firstEmpty ? firstEmpty : fire->Channels().back());
            EXPECT_EQ(made->m_name, "Ground");
            EXPECT_EQ(made->parm.frequency, 121900000u);
            EXPECT_EQ(made->parm.modulation, MOD_AM);
            EXPECT_EQ(Tree()->CaretObject(), made);
            EXPECT_TRUE(frame->m_document->IsModified());
        }
        // Ends the case so that the next one can write and open its own group. Pointers such as
        // fire and made belong to this round and must not be carried over.
        Close();
    }
}

TEST_F(GroupDropsTest, ACallSignSiteLeavesTheBankCommentEmptyAndTheSourceUnchanged) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    Site site;
    site.m_name = "Tower";
    site.m_info = "CALLSIGN: WXY 12";
    Frequency(&site, "Main", 460100000, "repeater");
    // Bank 1 is the fixture's unnamed bank without channels, so its name, comment and single
    // channel afterwards all come from the site.
    EXPECT_EQ(Drop(BankAt(1), &site), kAllowed);
    EXPECT_EQ(BankAt(1)->m_name, "Tower");
    // The site's comment begins with the marker, so no text is left in front of it for the bank.
    EXPECT_EQ(BankAt(1)->m_info, "");
    ASSERT_EQ(BankAt(1)->Channels().size(), 1u);
    // The channel comment joins the frequency's own comment and the site's name with a comma.
    EXPECT_EQ(BankAt(1)->Channels()[0]->m_info, "repeater, Tower");
    // The frequency has no marker, so the site's is used. The sign ends at the blank: "WXY 12"
    // gives "WXY".
    EXPECT_EQ(dynamic_cast<Chan*>(BankAt(1)->Channels()[0])->m_callSign, "WXY");
    // The dragged site and its frequency are as they were.
    EXPECT_EQ(site.m_info, "CALLSIGN: WXY 12");
    EXPECT_EQ(site.GetFirstFreq()->m_info, "repeater");

    // A frequency's own marker wins over the site's, and its comment ends before it.
    Freq* own = Frequency(&site, "Mobile", 460125000, "CALLSIGN: kab123-x input");
    EXPECT_EQ(Drop(BankAt(0), own), kAllowed);
    // The new channel is found through the tree's caret, which the drop moves to it.
    auto* made = dynamic_cast<Chan*>(Tree()->CaretObject());
    ASSERT_NE(made, nullptr);
    // The sign is put in capitals and ends at the first character that is neither letter nor
    // digit: "kab123-x input" gives "KAB123".
    EXPECT_EQ(made->m_callSign, "KAB123");
    EXPECT_EQ(made->m_info, "");
    EXPECT_EQ(own->m_info, "CALLSIGN: kab123-x input");
    // The call sign goes with the channel into the file.
    ASSERT_TRUE(frame->m_document->OnSaveDocument(path.c_str()));
    File read(path, FILE_MODE_READ, OBJECT_TYPE_GROUP);
    read.abandon();
    auto* saved = dynamic_cast<Group*>(read.GetObject());
    ASSERT_NE(saved, nullptr);
    std::vector<std::string> signs;
    for (Object* bank : saved->Banks())
        for (Object* channel : bank->List())
            if (auto* chan = dynamic_cast<Chan*>(channel); chan && !chan->m_callSign.empty())
                signs.push_back(chan->m_callSign);
    // The signs come in bank order, not in the order of the drops: KAB123 went into bank 0 second,
    // WXY into bank 1 first. The fixture's own channels have no sign and are passed over.
    EXPECT_EQ(signs, (std::vector<std::string>{"KAB123", "WXY"}));
}

TEST_F(GroupDropsTest, SystemKindsDecideWhichSitesABankTakes) {
    struct Case {
        uint8_t kind;
        int sites;
        int result;
        size_t channels; // channels the bank holds afterwards
    };
    // With two sites of two frequencies, 4 channels mean that both sites were taken and 2 that
    // only the first was. Kind 2 is listed twice: refused with two sites, accepted with one.
    const Case cases[] = {
        {1, 2, kRefused, 0}, {2, 2, kRefused, 0}, {3, 2, kRefused, 0},  {6, 2, kRefused, 0},
        {8, 2, kRefused, 0}, {9, 2, kRefused, 0}, {2, 1, kAllowed, 2},  {4, 2, kAllowed, 2},
        {5, 2, kAllowed, 2}, {7, 2, kAllowed, 2}, {10, 2, kAllowed, 2}, {0, 2, kAllowed, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << ", " << c.sites << " sites");
        WriteGroup();
        ASSERT_NE(Open(), nullptr);
        std::unique_ptr<System> system = MakeSystem(c.kind, c.sites);
        Bank* bank = BankAt(1);
        EXPECT_EQ(Drop(bank, system.get()), c.result);
        // Checked for refusals too: a refused system must leave the bank without channels, not
        // half filled.
        EXPECT_EQ(bank->Channels().size(), c.channels);
        if (c.result == kAllowed) {
            EXPECT_EQ(bank->m_name, "Metro");
            // The one user ID comes from the talk group in the system's pool, not from a site.
            ASSERT_EQ(bank->Users().size(), 1u);
            EXPECT_EQ(bank->Users()[0]->m_name, "Dispatch");
            EXPECT_EQ(bank->Channels()[0]->m_name, "Control 1"); // the first site
        }
        if (c.kind == 2 && c.sites == 1) {
            // The site's band plan goes into the bank and the record at the bank's index.
            EXPECT_EQ(bank->m_baseFrequency, 851000000u);
            // The bank keeps entry 0 in m_baseFrequency and the later entries in the m_morePlan
            // arrays, so the site's index 2 is found at index 1 here.
            EXPECT_EQ(bank->m_morePlanBase[1], 866000000u) << "band-plan entry 3";
            EXPECT_EQ(bank->m_morePlanStep[1], 12500u);
            EXPECT_EQ(bank->m_morePlanOffset[1], 600);
            Blob* record = scan_fetch_blob(TheGroup(), trunk_settings_layout::kKind, 0, 0);
            ASSERT_NE(record, nullptr);
            // The last argument is the bank's index, 1 for BankAt(1); the one before it is the
            // plan entry, counted from 0 as in the site.
            EXPECT_EQ(
                BlobNumber(*record, trunk_settings_layout::PlanField(trunk_settings_layout::kPlanBase, 0, 1)),
                851000000u);
            EXPECT_EQ(
                BlobNumber(*record, trunk_settings_layout::PlanField(trunk_settings_layout::kPlanBase, 2, 1)),
                866000000u);
            EXPECT_EQ(bank->m_trunkType, 2);
        }
        Close();
    }
}

TEST_F(GroupDropsTest, AnUnsupportedSystemIsRefusedOnceThenTakenAsConventional) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    // The same system object is dropped twice: the first drop only warns, the second is carried
    // out.
    std::unique_ptr<System> system = MakeSystem(12, 2);
    EXPECT_EQ(Drop(BankAt(1), system.get()), kRefused);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Warning: Unsupported System Type");
    EXPECT_TRUE(BankAt(1)->Channels().empty());
    EXPECT_EQ(Drop(BankAt(1), system.get()), kAllowed);
    // Both sites are taken, two frequencies each, the same count that kind 0 gives in the table of
    // system kinds.
    EXPECT_EQ(BankAt(1)->Channels().size(), 4u);
    // Still the one box from the first drop: the second goes through without asking again.
    EXPECT_EQ(recorder.Boxes().size(), 1u);
}

TEST_F(GroupDropsTest, ABankOnABankBringsItsChannelsAndUserIds) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    // The source is a free-standing bank outside the opened group, so the drop has to work without
    // a parent or a tree item for it.
    Bank source;
    source.m_name = "Mutual Aid";
    source.m_morePlanBase[0] = 866000000;
    auto* channel = Make<Chan>(&source, "Aid 1");
    channel->parm.frequency = 154265000;
    Make<User>(&source, "Unit 7")->m_id.value = 7;
    EXPECT_EQ(Drop(BankAt(1), &source), kAllowed);
    EXPECT_EQ(BankAt(1)->m_name, "Mutual Aid");
    EXPECT_EQ(BankAt(1)->m_morePlanBase[0], 866000000u) << "the whole band plan";
    EXPECT_EQ(Names(BankAt(1)->Channels()), (std::vector<std::string>{"Aid 1"}));
    EXPECT_EQ(Names(BankAt(1)->Users()), (std::vector<std::string>{"Unit 7"}));
    EXPECT_TRUE(Tree()->ShowsObject(BankAt(1)->Channels()[0]));
    // The source still has its channel, so the drop copies and does not move. The second drop
    // below depends on that.
    EXPECT_EQ(source.Channels().size(), 1u);

    // On a bank with entries of its own: they come back into the tree with their full labels.
    EXPECT_EQ(Drop(BankAt(0), &source), kAllowed);
    CTreeCtrl& tree = Tree()->GetTreeCtrl();
    // Reads the text through the item handle stored in the object, so it may be used only for
    // objects that the tree shows; the assertion below checks this for the first channel.
    auto label = [&](Object* object) {
        return std::string(tree.GetItemText(static_cast<HTREEITEM>(object->m_treeItem)));
    };
    ASSERT_TRUE(Tree()->ShowsObject(BankAt(0)->Channels()[0]));
    EXPECT_EQ(label(BankAt(0)), "Mutual Aid (Conventional)");
    // The bank's own channels stay in front and the dropped one goes to the end, while the bank's
    // name is replaced by the source's.
    EXPECT_EQ(label(BankAt(0)->Channels()[0]), "154.4300 MHz, Dispatch");
    EXPECT_EQ(label(BankAt(0)->Channels().back()), "154.2650 MHz, Aid 1");
}

TEST_F(GroupDropsTest, ASystemOnTheGroupMakesABankUnlessTheGroupIsFixed) {
    for (uint32_t flags : {0u, 1u}) {
        SCOPED_TRACE(flags);
        WriteGroup(kSimulatedType, flags);
        ASSERT_NE(Open(), nullptr);
        std::unique_ptr<System> system = MakeSystem(0, 1);
        const size_t before = TheGroup()->Banks().size();
        // The answer given while dragging has to agree with the result of the drop itself.
        EXPECT_EQ(Tree()->CanAcceptDrop(system.get()), flags == 0 ? TRUE : FALSE);
        EXPECT_EQ(Drop(TheGroup(), system.get()), flags == 0 ? kAllowed : kRefused);
        // An assertion, because the lines below take the last bank to be the new one. The flexible
        // group goes from two banks to three.
        ASSERT_EQ(TheGroup()->Banks().size(), before + (flags == 0 ? 1 : 0));
        if (flags == 0) {
            EXPECT_EQ(TheGroup()->Banks().back()->m_name, "Metro");
            EXPECT_EQ(TheGroup()->Banks().back()->List().size(), 2u);
        }
        // A kind the group does not take is refused.
        Site site;
        EXPECT_EQ(Drop(BankAt(0)->Channels()[0], &site), kRefused);
        Close();
    }
}

// A frequency's LCN and the four numbers after it: a new channel in a bank takes the LCN and
// the first of them, a channel it is dropped on takes all; a channel dropped on a bank carries
// what it has, and the group file keeps them.
TEST_F(GroupDropsTest, AFrequencysNumbersGoIntoTheChannelAndTheFile) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    Site site;
    Freq* frequency = Frequency(&site, "LCN #5", 851012500);
    frequency->m_lcn = 5;
    frequency->m_tfqValue6 = 61;
    frequency->m_linkIndex = 62;
    frequency->m_hexCode = 0x3A7;
    frequency->m_numberTag = 64;
    frequency->m_toneCode = 1230;
    frequency->m_toneKind = 4;
    struct Expected {
        uint32_t lcn, first, link;
        uint16_t hex, tag;
    };
    struct Case {
        const char* what;
        // Each drop is a function, so it runs inside the loop under its own trace and finds the
        // banks as the earlier cases left them.
        std::function<Chan*()> drop;
        Expected numbers;
    };
    const Case cases[] = {
        {"on a bank: the LCN and the first number",
         [&] {
             EXPECT_EQ(Drop(BankAt(1), frequency), kAllowed);
             return static_cast<Chan*>(BankAt(1)->Channels().back());
         },
         {5, 61, 0, 0, 0}},
        {"on a channel: all four",
         [&] {
             auto* channel = static_cast<Chan*>(BankAt(0)->Channels()[1]);
             EXPECT_EQ(Drop(channel, frequency), kAllowed);
             return channel;
         },
         {5, 61, 62, 0x3A7, 64}},
        {"a channel that has them dropped on a bank",
         [&] {
             // The source is the channel filled by the case before, so its link, hex code and tag
             // arrive here, although a frequency dropped on a bank brings none of the three.
             EXPECT_EQ(Drop(BankAt(1), BankAt(0)->Channels()[1]), kAllowed);
             return static_cast<Chan*>(BankAt(1)->Channels().back());
         },
         {5, 61, 62, 0x3A7, 64}},
    };
    std::vector<std::pair<Chan*, Expected>> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chan* channel = c.drop();
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->m_lcn, c.numbers.lcn);
        EXPECT_EQ(channel->m_tfqValue6, c.numbers.first);
        EXPECT_EQ(channel->m_linkIndex, c.numbers.link);
        EXPECT_EQ(channel->m_hexCode, c.numbers.hex);
        EXPECT_EQ(channel->m_numberTag, c.numbers.tag);
        EXPECT_EQ(channel->parm.id.value, 1230u);
        EXPECT_EQ(channel->parm.frequency, 851012500u);
        made.emplace_back(channel, c.numbers);
    }
    // The channel's tag stays its own: the LCN has a field of its own.
    EXPECT_NE(uint32_t(static_cast<Chan*>(BankAt(1)->Channels().back())->parm.channel_tag), 5u);

    ASSERT_TRUE(frame->m_document->OnSaveDocument(path.c_str()));
    File read(path, FILE_MODE_READ, OBJECT_TYPE_GROUP);
    read.abandon();
    auto* saved = dynamic_cast<Group*>(read.GetObject());
    ASSERT_NE(saved, nullptr);
    std::vector<uint32_t> lcns, links;
    for (Object* bank : saved->Banks())
        for (Object* entry : bank->List())
            if (auto* chan = dynamic_cast<Chan*>(entry); chan && chan->m_lcn) {
                // Packs two numbers into one to compare them together: LCN 5 and first number 61
                // give 5 * 100 + 61 = 561.
                lcns.push_back(chan->m_lcn * 100 + chan->m_tfqValue6);
                links.push_back(chan->m_linkIndex + chan->m_hexCode + chan->m_numberTag);
            }
    EXPECT_EQ(lcns, (std::vector<uint32_t>{561, 561, 561}));
    // In file order: the channel of bank 0 with all its numbers, then the two of bank 1, first the
    // one made from the frequency (0), then the copied channel (62 + 935 + 64 = 1061).
    EXPECT_EQ(links, (std::vector<uint32_t>{62 + 0x3A7 + 64, 0, 62 + 0x3A7 + 64}));
}
