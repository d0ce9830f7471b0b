// Trunked systems and call signs in the System Builder's tree, against the loopback server:
// what selecting a system loads and how it reads, talkgroup texts by trunk type, licence
// records and position searches; the data-model objects built from the tree; the tree's
// commands; dragging onto another window's tree with the site choice; the system file export.
#include "system_builder_fixture.h"

#include "../../profile_editor/tests/object_tree_fixture.h"
#include "dravik/id_record.h"
#include "dravik/lat_lon.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "mfc/controls.h"
#include "profile_editor/file_tree_view.h"
#include "shell/tests/web_page_test.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/popup_menu.h"
#include "testing/ui/screenshot.h"
#include "web_database/record_kinds.h"
#include "web_database/rr_search.h"
#include "web_database/trunk_site_selection.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Shared ground for the tests that need a trunked system in the tree. OpenSystem leaves the system
// with its detail item, sites and talkgroup categories loaded, and the other helpers read the
// request log, empty an item or list an object's direct children.
class TrunkResultsTest : public SystemBuilderTest {
protected:
    // A system found by its ID, then selected: its details, sites and categories load.
    HTREEITEM OpenSystem() {
        // Tests that have already opened the window keep it, along with whatever their tree holds.
        // The rest can call OpenSystem as their first step.
        if (!view) Open();
        view->StartQuery(query::TrsBySysid, "4A2C", view->SearchResultsItem(), nullptr);
        WaitIdle();
        HTREEITEM group = Child(view->SearchResultsItem(), "Trunk Radio Systems with ID Code 4A2C");
        EXPECT_NE(group, nullptr);
        HTREEITEM system = Child(group, "Statewide Radio System, Sacramento");
        EXPECT_NE(system, nullptr);
        // The search yields just a list entry. Selecting that entry is what makes the view ask for
        // details, sites and categories, so the wait after it matters as much as the one after the
        // search.
        view->Tree().SelectItem(system);
        WaitIdle();
        return system;
    }
    std::vector<std::string> OperationsFrom(size_t first) const {
        const auto all = Operations();
        // The start is clamped to the length of the log, so a position past its end gives an empty
        // list instead of an iterator beyond the vector.
        return std::vector<std::string>(all.begin() + std::ptrdiff_t(std::min(first, all.size())), all.end());
    }
    void DeleteChildren(HTREEITEM item) {
        // The first child is fetched anew each round because the handle just deleted can no longer
        // be asked for its sibling. An item left without children counts as not loaded, so
        // selecting it queries again.
        while (HTREEITEM child = view->Tree().GetChildItem(item))
            view->Tree().DeleteItem(child);
    }
    // Names the direct children in list order. For a system that means its sites and pools in one
    // sequence, for a site its frequencies, for a pool its talkgroups.
    std::vector<std::string> ObjectNames(Object* object) {
        std::vector<std::string> names;
        for (Object* child : object->List())
            names.push_back(child->m_name);
        return names;
    }
};

// The bracketed part agrees with the talkgroup number divided by 16, in hexadecimal: 1616 / 16 =
// 101, which is 65 hex, while 2048 and 2049 both give 128, which is 80 hex. The Police talkgroup
// follows suit with 3000 / 16 = 187, or BB.
const std::vector<std::string> kFireTalkgroupsMotorola = {"1616 (65) Interop, LTR",
                                                          "2048 (80) Fire Dispatch, FIRE DSP, Mode: D",
                                                          "2049 (80) Fire Tac, FIRE TAC, DE, Mode: DE"};

TEST_F(TrunkResultsTest, SelectingASystemLoadsDetailsSitesAndTalkgroupsInOrder) {
    Open();
    // Counted once the window is open, so requests made by opening it stay out. The first request
    // after this point is the search by system ID, which is why the comparison starts at before +
    // 1. The two getTrsTalkgroups calls belong to the two categories, Fire and Police.
    const size_t before = server_.RequestCount();
    HTREEITEM system = OpenSystem();
    EXPECT_EQ(OperationsFrom(before + 1),
              (std::vector<std::string>{"getTrsDetails", "getTrsSites", "getTrsTalkgroupCats",
                                        "getTrsTalkgroups", "getTrsTalkgroups"}));
    // Loading swaps the records: the system's item starts with the search's list entry, then takes
    // the full record, and the list entry moves to the new detail item below it. Code that reads
    // an item's record must therefore check the kind first.
    EXPECT_EQ(view->ItemRecordKind(system), record_kind::Trs) << "the system item carries the full record";
    const auto children = Children(system);
    // The detail item comes first, then the sites, then the categories; later tests rely on this
    // when they take the first child or its next sibling. Positions read as degrees and decimal
    // minutes: latitude 38.58 becomes 38 and 0.58 * 60 = 34.800.
    EXPECT_EQ(children, (std::vector<std::string>{
                            "Motorola Type II, Smartnet, Analog, N 38 34.800, W 121 29.400, 150",
                            "#1 Mount Diablo, N 37 52.800, W 121 54.600, 40", "#2 North Tower, Springfield",
                            "#3 South Ridge, Hayward", "Fire", "Police"}));
    HTREEITEM detail = view->Tree().GetChildItem(system);
    EXPECT_EQ(view->ItemRecordKind(detail), record_kind::TrsListDef) << "the list entry lives on below";
    EXPECT_EQ(Children(detail),
              (std::vector<std::string>{"System ID: 4A2C", "System ID: 1F3, Connect Tone: A1, Network: BEE00",
                                        "Band Plan: 851.00625, 380, 12.5", "Band Plan: 852.00625, 381, 12.5",
                                        "Fleet Map:: S1  S1  S0  S0  S14  S0  S0  S0"}));
    // Site frequencies by LCN; LCN 0 keeps the service's text.
    EXPECT_EQ(Children(Child(system, children[1])),
              (std::vector<std::string>{"Site License: WQX123", "851.0125", "LCN #1: 851.5125",
                                        "LCN #5: 852.0375, Control Channel"}));
    EXPECT_EQ(Children(Child(system, "Fire")), kFireTalkgroupsMotorola);
    EXPECT_EQ(Children(Child(system, "Police")),
              std::vector<std::string>{"3000 (BB) Police Dispatch, PD DISP, Mode: A"});
    // Bold marks the detail item, while a category below the same system stays in normal weight.
    EXPECT_TRUE(view->Tree().GetItemBold(detail));
    EXPECT_FALSE(view->Tree().GetItemBold(Child(system, "Fire")));

    // Items that have children load nothing again.
    const size_t loaded = server_.RequestCount();
    view->Tree().SelectItem(Child(system, "Fire"));
    // Both items still have their children, so neither selection may reach the server; the request
    // count is compared after the wait to catch a late one.
    view->Tree().SelectItem(system);
    WaitIdle();
    EXPECT_EQ(server_.RequestCount(), loaded);
    EXPECT_TRUE(dialogs.Boxes().empty());

    // A fixed window size and a scroll to the detail item keep the picture the same from run to
    // run.
    frame->systemBuilderFrame->MoveWindow(0, 0, 560, 620);
    view->Tree().EnsureVisible(detail);
    ProcessPendingEvents();
    ExpectScreenshot(view->GetWidget(), "system_builder_trunked_system");
}

TEST_F(TrunkResultsTest, ACategorySelectedTwiceIsAskedForOnce) {
    HTREEITEM fire = Child(OpenSystem(), "Fire");
    // Emptying the category puts it back in the state of one that was not yet loaded, so the next
    // selection has a reason to ask.
    DeleteChildren(fire);
    const size_t before = server_.RequestCount();
    view->Tree().SelectItem(fire);
    WaitIdle();
    // Selecting an item that is already selected is no change, so the selection goes to the root
    // and back to make the second one real. By then the talkgroups are back below the item and no
    // further request may follow.
    view->Tree().SelectItem(view->RootItem());
    view->Tree().SelectItem(fire);
    WaitIdle();
    EXPECT_EQ(OperationsFrom(before), std::vector<std::string>{"getTrsTalkgroups"});
    // Category 40 is Fire, the same number the trunk type test passes to its query.
    EXPECT_EQ(server_.Requests().back().elements.at("tgCid"), "40");
}

TEST_F(TrunkResultsTest, TalkgroupTextsFollowTheSystemsTrunkType) {
    HTREEITEM fire = Child(OpenSystem(), "Fire");
    // Formats a number as the given kind of user ID. The EDACS and LTR expectations are made with
    // it, so they check how the tree places the formatted ID in the text rather than the format
    // itself.
    const auto id = [](int number, uint8_t kind) {
        IdRecord record{};
        record.value = uint32_t(number);
        record.valid = kind;
        return format_user_id(record, 0);
    };
    // The type name decides how the number reads: Motorola adds the short hexadecimal form, EDACS
    // adds the formatted ID in brackets, LTR shows the formatted ID in place of the number, and
    // Project 25 shows the plain number.
    const struct {
        const char* typeName;
        std::vector<std::string> texts;
    } cases[] = {
        {"Motorola Type II", kFireTalkgroupsMotorola},
        {"Project 25 Phase I",
         {"1616 Interop, LTR", "2048 Fire Dispatch, FIRE DSP, Mode: D",
          "2049 Fire Tac, FIRE TAC, DE, Mode: DE"}},
        {"EDACS Standard",
         {"1616 (" + id(1616, ID_KIND_EDACS) + ") Interop, LTR",
          "2048 (" + id(2048, ID_KIND_EDACS) + ") Fire Dispatch, FIRE DSP, Mode: D",
          "2049 (" + id(2049, ID_KIND_EDACS) + ") Fire Tac, FIRE TAC, DE, Mode: DE"}},
        {"LTR Standard",
         {id(1616, ID_KIND_LTR) + " Interop, LTR",
          id(2048, ID_KIND_LTR) + " Fire Dispatch, FIRE DSP, Mode: D",
          id(2049, ID_KIND_LTR) + " Fire Tac, FIRE TAC, DE, Mode: DE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeName);
        // The tree text depends on the name looked up for the system's type, so replacing entry 1
        // turns the same loaded system into another type without new server data.
        view->TrunkTypeNames().SetAt(1, c.typeName);
        // The comparison below is of the whole child list, so rows from the previous type have to
        // go before the talkgroups are asked for again.
        DeleteChildren(fire);
        view->StartQuery(query::TrsTalkgroups, 500, 40, fire, view->ItemRecord(fire));
        WaitIdle();
        EXPECT_EQ(Children(fire), c.texts);
    }
    // Pins one formatted ID as literal text, since the expectations above come from the same
    // formatter as the tree. The number splits as 1616 = 6 * 256 + 80, which gives the 06 and the
    // 080.
    EXPECT_EQ(id(1616, ID_KIND_LTR), "0-06-080 [--]");
}

TEST(FleetMapTest, BlocksDecodeAndBlanksTakeThePreviousCode) {
    // A letter gives its place in the alphabet from A = 1 to N = 14; O, the next letter, already
    // falls back to 0, as do the digit and the sign just before A. A blank, empty or null text
    // gives 255, which stands for "no code of its own".
    const struct {
        const char* text;
        uint8_t code;
    } blocks[] = {{"A", 1}, {" ", 255}, {"2", 0}, {"", 255}, {"N", 14}, {"O", 0}, {"@", 0}, {nullptr, 255}};
    for (const auto& block : blocks)
        EXPECT_EQ(CSystemBuilder::DecodeFleetBlock(block.text), block.code)
            << (block.text ? block.text : "null");
    // The map's members are plain char pointers, so the texts live in writable arrays that must
    // outlast both decodes. Traced through: A gives 1, the blank repeats 1, 2 gives 0, the empty
    // text repeats 0, N gives 14, O and @ give 0, and the last blank repeats 0.
    char texts[8][2] = {"A", " ", "2", "", "N", "O", "@", " "};
    ns1__TrsFleetmap map;
    // The eight blocks are separate members, not an array; this table of their addresses lets the
    // loop fill them by index.
    char** members[8] = {&map.b0, &map.b1, &map.b2, &map.b3, &map.b4, &map.b5, &map.b6, &map.b7};
    for (int block = 0; block < 8; ++block)
        *members[block] = texts[block];
    uint8_t codes[8];
    CSystemBuilder::DecodeFleetMap(codes, map);
    EXPECT_EQ(std::vector<int>(codes, codes + 8), (std::vector<int>{1, 1, 0, 0, 14, 0, 0, 0}));
    // texts[1] is the blank one. With nothing to inherit from, block 0 keeps the 255 of a blank
    // text.
    map.b0 = texts[1];
    CSystemBuilder::DecodeFleetMap(codes, map);
    EXPECT_EQ(codes[0], 255) << "block 0 has no block before it";
}

TEST_F(TrunkResultsTest, LicenceRecordsPositionSearchesAndSystemIds) {
    Open();
    view->StartQuery(query::FccCallsign, "KAB123", view->SearchResultsItem(), nullptr);
    // The three queries are started without waiting in between. Their results must still appear
    // under the search item in the order asked, which the indexes below depend on.
    view->StartQuery(query::FccCallsign, "NONE1", view->SearchResultsItem(), nullptr);
    view->StartQuery(query::FccProxCallsigns, "0", "0", "5", "m", view->SearchResultsItem(), nullptr);
    WaitIdle();
    const auto results = Children(view->SearchResultsItem());
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0],
              "KAB123: City of Alameda, Active, Granted 2019-04-01, Public Safety Pool, Mutual aid");
    EXPECT_EQ(results[1], "NONE1: No Records Found");
    // The heading ends after the space: for latitude 0 and longitude 0 no position text is added.
    EXPECT_EQ(results[2], "Call Signs Near ");
    const std::vector<std::string> licence = {
        "154.4300, 50 Watts, Location #1, 0 mobiles, 11K2F3E, FB",
        "460.1250, 100 Watts, Location #1, 20 mobiles, 11K2F3E, FB",
        "Location #1, 1 Tower Road, Type: FB, Tower: 1002003, Elevation: 120.5, Antenna Height: 30.0, "
        "N 37 42.000, W 122 12.000",
        "Location #3, Mobile"};
    EXPECT_EQ(Children(Child(view->SearchResultsItem(), results[0])), licence);
    // The heading "No Records Found" does not keep the answer's rows out: the frequencies and
    // locations that came with it are listed just as for the first call sign.
    EXPECT_EQ(Children(Child(view->SearchResultsItem(), results[1])), licence);
    // The search by position makes a title item with the call signs below it, one level deeper
    // than the two licence results, so the call sign to select is a child of the title.
    HTREEITEM title = Child(view->SearchResultsItem(), results[2]);
    EXPECT_EQ(Children(title),
              std::vector<std::string>{"KAB123, City of Alameda, N 37 42.000, W 122 12.000, 1.5 m"});

    // Selecting a call sign near the position asks for its licence record below it.
    HTREEITEM nearby = view->Tree().GetChildItem(title);
    view->Tree().SelectItem(nearby);
    WaitIdle();
    EXPECT_EQ(server_.Requests().back().operation, "fccGetCallsign");
    EXPECT_EQ(server_.Requests().back().elements.at("callsign"), "KAB123");
    EXPECT_EQ(Children(nearby).size(), 1u);

    // With no parent given, the results still go below the search item, where the next line looks
    // for them.
    view->StartQuery(query::TrsBySysid, "4A2C", nullptr, nullptr);
    WaitIdle();
    HTREEITEM group = Child(view->SearchResultsItem(), "Trunk Radio Systems with ID Code 4A2C");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Children(group), std::vector<std::string>{"Statewide Radio System, Sacramento"});
    EXPECT_TRUE(view->Tree().GetItemBold(group));
    // The system has not been selected yet, so its item still holds the list entry; the full
    // record would replace it on selection.
    EXPECT_EQ(view->ItemRecordKind(view->Tree().GetChildItem(group)), record_kind::TrsListDef);
}

// ---- Builders ----

TEST_F(TrunkResultsTest, ATrunkedSystemIsBuiltByItsTypeAndFlavourNames) {
    // Has to come before the system is opened, because the rows arrive with its details. Seventeen
    // is one more than the sixteen counted in a site's P25 table, so the table must fill up and
    // the extra row must be dropped.
    server_.SetTrsBandPlanRows(17);
    HTREEITEM item = OpenSystem();
    // The type name picks the family, and for Motorola and EDACS the flavour name picks the kind
    // within it: EDACS gives 9 for SCAT, 8 for Narrowband and 6 for Wide. A type name that is not
    // recognised still builds a system, with kind and band plan 0.
    const struct {
        const char* type;
        const char* flavor;
        int systemKind, bandPlan;
        bool motorolaPlan;
        int p25Rows;
    } cases[] = {
        {"Motorola", "Type I", 1, 7, true, 0},
        {"Motorola", "Type II", 2, 1, true, 0},
        {"EDACS", "SCAT", 9, 10, false, 0},
        {"EDACS Standard", "Narrowband", 8, 9, false, 0},
        {"EDACS", "Wide", 6, 10, false, 0},
        {"LTR Standard", "", 3, 11, false, 0},
        {"TETRA", "", 10, 0, false, 0},
        {"iDEN", "", 10, 0, false, 0},
        {"Project 25 Phase II", "", 12, 6, false, 16},
        {"Something new", "", 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " / " + c.flavor);
        view->TrunkTypeNames().SetAt(1, c.type);
        view->TrunkFlavorNames().SetAt(1, c.flavor);
        // Each build makes a new object that the test owns, so the unique_ptr frees it before the
        // next case. The names are read at build time, which lets one loaded item serve all the
        // cases.
        std::unique_ptr<System> system(view->BuildTrunkSystem(view->ItemRecord(item), item));
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->m_systemKind, c.systemKind);
        EXPECT_EQ(system->m_siteType, c.bandPlan);
        Site* site = system->GetFirstSite();
        ASSERT_NE(site, nullptr);
        EXPECT_EQ(site->m_siteType, c.bandPlan);
        // The Motorola band plan of a site is filled for the Motorola types alone; in the other
        // cases its third base stays 0.
        EXPECT_EQ(site->m_mbpBase[2] != 0, c.motorolaPlan);
        int rows = 0;
        // Counts the filled rows from the start of the P25 table. The limit of 16 is tested first,
        // so a full table ends the loop without a read past its last row.
        while (rows < 16 && site->m_abpBase[rows] != 0)
            ++rows;
        EXPECT_EQ(rows, c.p25Rows);
        Pool* pool = system->GetFirstPool();
        ASSERT_NE(pool, nullptr);
        // Each talkgroup ID carries the system kind in its valid field, the same field that
        // format_user_id goes by. A system whose kind changed without its talkgroups would show
        // their IDs in the wrong format.
        EXPECT_EQ(pool->GetFirstTalk()->m_id.valid, c.systemKind);
    }
    // The rest does not depend on the type: three of the seventeen band plan rows, the fleet
    // map, the position, the sites and pools as loaded.
    std::unique_ptr<System> system(view->BuildTrunkSystem(view->ItemRecord(item), item));
    // The type and flavour names are still those of the last case, so these values are seen to
    // hold even for an unrecognised type.
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->m_name, "Statewide Radio System");
    EXPECT_EQ(system->m_info, "Sacramento");
    EXPECT_EQ(system->m_treeItem, item);
    EXPECT_EQ(system->m_range, 150);
    EXPECT_EQ(system->m_latitude, CLatLon::ConvertLatScale("38.58"));
    EXPECT_EQ(system->m_longitude, CLatLon::ConvertLonScale("-121.49"));
    // Frequencies and spacings are stored in Hz: the third row's 853.00625 MHz becomes 853006250,
    // and a spacing of 12.5 kHz becomes 12500. The channel offset is kept as it comes, 381 for the
    // second row.
    EXPECT_EQ(system->m_bandPlanBase[2], 853006250u);
    EXPECT_EQ(system->m_bandPlanSpacing[0], 12500u);
    EXPECT_EQ(system->m_bandPlanOffset[1], 381);
    EXPECT_EQ(std::vector<int>(system->m_fleetMap, system->m_fleetMap + 8),
              (std::vector<int>{1, 1, 0, 0, 14, 0, 0, 0}));
    EXPECT_EQ(ObjectNames(system.get()),
              (std::vector<std::string>{"Site #1, Mount Diablo", "Site #2, North Tower",
                                        "Site #3, South Ridge", "Fire", "Police"}));
    Site* diablo = system->GetFirstSite();
    // The licence that the tree shows as a row of its own below the site becomes the site's info
    // text.
    EXPECT_EQ(diablo->m_info, "CALLSIGN: WQX123");
    // The object's order differs from the tree's, which sorts by LCN: the control channel, LCN 5,
    // comes first here. A channel with LCN 0 has no number to be named by and takes its frequency
    // as its name.
    EXPECT_EQ(ObjectNames(diablo), (std::vector<std::string>{"LCN #5", "851.0125", "LCN #1"}));
    EXPECT_EQ(static_cast<Freq*>(diablo->List()[1])->m_frequency, 851012500u);
    EXPECT_EQ(ObjectNames(system->GetFirstPool()),
              (std::vector<std::string>{"Interop", "Fire Dispatch", "Fire Tac"}));
}

TEST_F(TrunkResultsTest, OnlyLoadedSitesAndTalkgroupsAreBuiltAndNoSiteMeansNoSystem) {
    HTREEITEM item = OpenSystem();
    // The builder follows the tree as it stands, not what was once loaded: the deleted site and
    // the emptied Police category are both missing from the system built next.
    view->Tree().DeleteItem(Child(item, "#3 South Ridge, Hayward"));
    DeleteChildren(Child(item, "Police"));
    std::unique_ptr<System> system(view->BuildTrunkSystem(view->ItemRecord(item), item));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(ObjectNames(system.get()),
              (std::vector<std::string>{"Site #1, Mount Diablo", "Site #2, North Tower", "Fire"}));
    // Sites without frequencies go, and with them the system, whatever pools it has.
    for (HTREEITEM site : {Child(item, "#2 North Tower, Springfield"),
                           view->Tree().GetNextSiblingItem(view->Tree().GetChildItem(item))})
        view->Tree().DeleteItem(site);
    // The Fire pool is still loaded at this point, but both remaining sites are gone. The first
    // child is the detail item, so its next sibling was Mount Diablo.
    EXPECT_EQ(view->BuildTrunkSystem(view->ItemRecord(item), item), nullptr);
    // A record of another kind, or none, builds nothing.
    EXPECT_EQ(view->BuildTrunkSystem(view->ItemRecord(view->Tree().GetChildItem(item)), item), nullptr);
    EXPECT_EQ(view->BuildTrunkSystem(nullptr, item), nullptr);
    // The conventional builder also checks the record kind and turns down a trunked system's
    // record.
    EXPECT_EQ(view->BuildConventionalSystem(view->ItemRecord(item), item), nullptr);
}

TEST_F(TrunkResultsTest, ConventionalAndCallSignSystemsCarryTheirCallSigns) {
    Open();
    view->StartQuery(query::SearchResultCounty, 12, view->SearchResultsItem(), nullptr);
    WaitIdle();
    HTREEITEM category = Child(view->SearchResultsItem(), "Fire");
    ASSERT_NE(category, nullptr);
    HTREEITEM subcat = Child(category, "Dispatch");
    // A subcategory's frequencies load on selection. Until then there is nothing to put in a site,
    // and the builder answers null instead of an empty system.
    EXPECT_EQ(view->BuildConventionalSystem(view->ItemRecord(subcat), subcat), nullptr)
        << "nothing loaded yet";
    view->Tree().SelectItem(subcat);
    WaitIdle();
    std::unique_ptr<System> conventional(view->BuildConventionalSystem(view->ItemRecord(subcat), subcat));
    ASSERT_NE(conventional, nullptr);
    EXPECT_EQ(conventional->m_systemKind, 0);
    EXPECT_EQ(conventional->m_range, 15);
    Site* site = conventional->GetFirstSite();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->m_name, "Dispatch");
    ASSERT_EQ(site->List().size(), 2u);
    const auto* tac = static_cast<Freq*>(site->List()[0]); // the tree's order: by frequency
    EXPECT_EQ(tac->m_name, "Fire Tac");
    // The info text joins the frequency's short text and its call sign, with the call sign behind
    // a fixed "CALLSIGN: " prefix.
    EXPECT_EQ(tac->m_info, "FD DISP, CALLSIGN: KAB123");
    EXPECT_EQ(tac->m_modulation, 1) << "AM";
    EXPECT_EQ(static_cast<Freq*>(site->List()[1])->m_modulation, 2) << "FM";
    EXPECT_EQ(tac->m_treeItem, subcat) << "linked to the subcategory's item";
    // A whole category makes one system with its subcategories as sites. The subcategory built
    // above gave a system with a single site of the same name.
    std::unique_ptr<System> fromCategory(view->BuildCategorySystem(view->ItemRecord(category), category));
    ASSERT_NE(fromCategory, nullptr);
    EXPECT_EQ(ObjectNames(fromCategory.get()), std::vector<std::string>{"Dispatch"});

    view->StartQuery(query::FccCallsign, "WQX123", view->SearchResultsItem(), nullptr);
    WaitIdle();
    // The county's results stand below the same search item, so the licence is found by its record
    // kind, walking the siblings until one matches or none is left.
    HTREEITEM licence = view->Tree().GetChildItem(view->SearchResultsItem());
    while (licence && view->ItemRecordKind(licence) != record_kind::FccCallsignDetails)
        licence = view->Tree().GetNextSiblingItem(licence);
    ASSERT_NE(licence, nullptr);
    std::unique_ptr<System> callsign(view->BuildCallsignSystem(view->ItemRecord(licence), licence));
    ASSERT_NE(callsign, nullptr);
    EXPECT_EQ(callsign->m_name, "City of Alameda");
    EXPECT_EQ(callsign->m_info, "Mutual aid, CALLSIGN: WQX123");
    // The licence's remark and call sign are repeated at each level, on the system, its site and
    // the site's frequencies, so a part that is taken out alone still names its licence.
    EXPECT_EQ(callsign->GetFirstSite()->m_info, "Mutual aid, CALLSIGN: WQX123");
    for (Object* freq : callsign->GetFirstSite()->List())
        EXPECT_EQ(freq->m_info, "Mutual aid, CALLSIGN: WQX123");
    HTREEITEM licensed = view->Tree().GetChildItem(licence);
    // A frequency built alone gets the info text from the licence it hangs under. The first row,
    // 154.4300 MHz, is stored as 154430000 Hz.
    std::unique_ptr<Freq> freq(view->BuildCallsignFreq(view->ItemRecord(licensed), licensed));
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(freq->m_frequency, 154430000u);
    EXPECT_EQ(freq->m_info, "Mutual aid, CALLSIGN: WQX123");
}

// ---- Tree commands ----

TEST(ContextSubmenuTest, KindsChooseTheirSubmenu) {
    // Each row gives a record kind, whether the item has children, and the submenu expected, where
    // -1 means no menu. Kinds 64 and 35 lose their submenu when the item has no children, while 49
    // and 23 have one without any.
    const struct {
        int kind;
        bool children;
        int submenu;
    } cases[] = {{24, true, -1}, {84, false, -1}, {85, true, -1}, {64, true, 1}, {64, false, -1},
                 {59, true, 2},  {66, true, 3},   {26, true, 4},  {53, true, 4}, {55, false, -1},
                 {49, false, 5}, {70, true, 6},   {34, true, 7},  {35, true, 7}, {35, false, -1},
                 {23, false, 0}, {86, false, 0},  {25, false, 0}, {67, true, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CSystemBuilder::ContextSubmenu(c.kind, c.children), c.submenu)
            << c.kind << " " << c.children;
}

// The operator right-clicks an item; answers the pop-up menu's commands (none: no menu).
std::vector<std::string> RightClick(CSystemBuilder* view, HTREEITEM item) {
    // The tree control's item handles are pointers to the Qt items, so they can be cast straight
    // back to find the row on screen.
    auto* tree = qobject_cast<QTreeWidget*>(view->Tree().GetWidget());
    // Scrolling comes first because the rectangle asked for next is relative to the viewport, and
    // a row outside it could not be clicked.
    tree->scrollToItem(reinterpret_cast<QTreeWidgetItem*>(item));
    const QPoint at = tree->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(item)).center();
    // The cursor itself is moved as well, so code that asks for the cursor position agrees with
    // the position in the mouse events.
    QCursor::setPos(tree->viewport()->mapToGlobal(at));
    std::vector<std::string> commands;
    // The reader is set up before the click, as the menu may appear while the events are being
    // sent. If no menu comes, the list stays empty.
    ReadNextPopupMenu(commands);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, tree->viewport()->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &click);
    }
    QElapsedTimer waited;
    waited.start();
    // Runs events for a full tenth of a second, since "no menu" can only be told by giving one
    // time to appear.
    while (waited.elapsed() < 100)
        QCoreApplication::processEvents();
    return commands;
}

TEST_F(TrunkResultsTest, ARightClickOffersTheCommandsOfTheItemsKind) {
    HTREEITEM system = OpenSystem();
    EXPECT_EQ(RightClick(view, system),
              (std::vector<std::string>{"&Find Text...", "&Export System File...", "Open &Web Page"}));
    // The right click also records the item it hit, and the menu's commands act on that item
    // rather than on the selected one.
    EXPECT_EQ(view->ContextItem(), system);
    EXPECT_EQ(RightClick(view, view->Tree().GetChildItem(Child(system, "Fire"))), std::vector<std::string>{});
    EXPECT_EQ(RightClick(view, view->CountriesItem()), std::vector<std::string>{"&Find Text..."});
    EXPECT_TRUE(dialogs.MessageBeeps().empty());
}

TEST_F(TrunkResultsTest, SavingThePathWebPagesAndSearchResultPlaces) {
    // The saved path as pairs of record kind and code, from the outside in: the country 1, the
    // state 6, the county 12.
    const std::pair<int, int> path[] = {{68, 1}, {64, 6}, {59, 12}};
    // Written before the window opens, so that opening it follows the saved path down to the
    // county. The lookups below count on those levels being loaded already.
    WriteInt("QueryQueueCount", 3);
    for (int i = 0; i < 3; ++i) {
        WriteInt(("QueryElement" + std::to_string(i) + "Type").c_str(), path[i].first);
        WriteInt(("QueryElement" + std::to_string(i) + "Code").c_str(), path[i].second);
    }
    Open();
    HTREEITEM state = Child(Child(view->CountriesItem(), "United States, US (#1)"), "California");
    HTREEITEM county = view->Tree().GetChildItem(state);
    ASSERT_EQ(view->ItemRecordKind(county), record_kind::County);
    // Another path first: saving on the county stores country, state, county.
    WriteInt("QueryQueueCount", 0);
    // Sets the item that a right click would have chosen, so the command can be sent without
    // showing a menu.
    view->SetContextItem(county);
    view->SendMessage(WM_COMMAND, ID_SB_SAVE_PATH);
    EXPECT_EQ(app.GetProfileIntA(kSystemBuilderSection, "QueryQueueCount", -1), 3);
    for (int i = 0; i < 3; ++i) {
        // The queue was set to 0 above but the old elements are still stored, so it is the count
        // of 3 that proves the command wrote the path.
        EXPECT_EQ(app.GetProfileIntA(kSystemBuilderSection,
                                     ("QueryElement" + std::to_string(i) + "Type").c_str(), 0),
                  path[i].first);
        EXPECT_EQ(app.GetProfileIntA(kSystemBuilderSection,
                                     ("QueryElement" + std::to_string(i) + "Code").c_str(), 0),
                  path[i].second);
    }

    std::vector<std::string> opened;
    // Takes the place of the browser and answers true, meaning that the page was opened, so no box
    // with the address is called for.
    app.openUrlHook = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    HTREEITEM system = OpenSystem();
    // Four items are tried but three pages are expected: the talkgroup category has no page of its
    // own and opens nothing.
    for (HTREEITEM item : {county, state, system, Child(system, "Fire")}) {
        view->SetContextItem(item);
        view->SendMessage(WM_COMMAND, ID_SB_WEB_PAGE);
    }
    const std::string site = server_.Endpoint().substr(0, server_.Endpoint().find('/', 8));
    EXPECT_EQ(opened, (std::vector<std::string>{site + "/apps/db/?ctid=12", site + "/apps/db/?stid=6",
                                                site + "/apps/db/?sid=500"}));

    // A search result's agency and county; an id of 0 is refused, and the account line says why.
    view->StartQuery(query::SearchCountyFreq, 12, "154.25", "", view->SearchResultsItem(), nullptr);
    WaitIdle();
    HTREEITEM title = Child(view->SearchResultsItem(), "Search County Results for 154.2500");
    HTREEITEM result = view->Tree().GetChildItem(title);
    view->SetContextItem(result);
    view->SendMessage(WM_COMMAND, ID_SB_RESULT_AGENCY);
    WaitIdle();
    EXPECT_EQ(server_.Requests().back().operation, "getAgencyInfo");
    EXPECT_EQ(server_.Requests().back().elements.at("aid"), "100");
    // ItemRecord answers the view's own record, not a copy, so setting the county id to 0 here
    // changes what the next command reads.
    static_cast<ns1__searchFreqResult*>(view->ItemRecord(result))->ctid = 0;
    const size_t before = server_.RequestCount();
    view->SendMessage(WM_COMMAND, ID_SB_RESULT_COUNTY);
    WaitIdle();
    EXPECT_EQ(server_.RequestCount(), before);
    EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
    EXPECT_EQ(std::string(view->AccountText()), "This search result names no county");
}

// The web pages the System Builder opens, the account's subscription and the chosen item's page,
// reach the browser or, without one, the operator reads the address in a box over the window.
TEST_F(TrunkResultsTest, WithoutABrowserTheWebPagesAreGivenByAddress) {
    HTREEITEM system = OpenSystem();
    const std::string site = server_.Endpoint().substr(0, server_.Endpoint().find('/', 8));
    // Each row names the box's caption, the action that opens the page and the address expected.
    // The actions capture by reference and run below, while the view and the system item still
    // exist.
    const struct {
        const char* caption;
        std::function<void()> press;
        std::string address;
    } pages[] = {
        {"Subscription",
         [&] {
             // Sends the notification that a click on the button would send to its parent, with
             // the button's own handle as the sender.
             view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SB_SUBSCRIPTION, BN_CLICKED),
                               LPARAM(view->GetDlgItem(int(IDC_SB_SUBSCRIPTION))->GetSafeHwnd()));
         },
         site + "/apps/subscription"},
        {"Open Web Page",
         [&] {
             view->SetContextItem(system);
             view->SendMessage(WM_COMMAND, ID_SB_WEB_PAGE);
         },
         site + "/apps/db/?sid=500"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.caption);
        ExpectThePageOrItsAddress(app, page.press, page.address, view->GetSafeHwnd(), page.caption);
    }
}

TEST_F(TrunkResultsTest, FindTextAndFrequencySearchAskForTheirText) {
    HTREEITEM system = OpenSystem();
    // Prepares the reply to the next search dialog. It must be called before the command is sent,
    // because the dialog is modal and the command does not return until it closes. The values are
    // captured by copy, since the reply runs after this call has ended.
    const auto answer = [](const char* text, bool matchCase = false, bool wholeWords = false) {
        WhenShown<CRRTextSearch>([=](CRRTextSearch& search) {
            search.GetDlgItem(IDC_RR_SEARCH_TEXT)->SetWindowText(text);
            search.GetDlgItem(IDC_RR_MATCH_CASE)
                ->SendMessage(BM_SETCHECK, matchCase ? BST_CHECKED : BST_UNCHECKED);
            search.GetDlgItem(IDC_RR_MATCH_WORDS)
                ->SendMessage(BM_SETCHECK, wholeWords ? BST_CHECKED : BST_UNCHECKED);
            search.SendMessage(WM_COMMAND, IDOK);
        });
    };
    // From the item of the right click on, in tree order, with the dialog's options.
    const struct {
        // One case for each option: "north" fails once case has to match "North", and "Tow" fails
        // as a whole word because the label has "Tower". "Ridge" is a word of its own and is
        // found.
        const char* text;
        bool matchCase, wholeWords;
        const char* found; // null: a beep
    } finds[] = {
        {"north", false, false, "#2 North Tower, Springfield"},
        {"north", true, false, nullptr},
        {"Tow", false, false, "#2 North Tower, Springfield"},
        {"Tow", false, true, nullptr},
        {"Ridge", false, true, "#3 South Ridge, Hayward"},
        {"Sacramento", false, false, nullptr}, // only above the starting item
    };
    for (const auto& find : finds) {
        SCOPED_TRACE(std::string(find.text) + (find.matchCase ? " case" : "") +
                     (find.wholeWords ? " words" : ""));
        // Beeps add up over the rounds, so they are cleared for each case to be judged alone.
        dialogs.Clear();
        // The selection starts on the system while the search starts on its first child. A failed
        // search must leave the selection where it was, and a text that stands only on the system
        // itself is not found.
        view->Tree().SelectItem(system);
        view->SetContextItem(view->Tree().GetChildItem(system));
        answer(find.text, find.matchCase, find.wholeWords);
        view->SendMessage(WM_COMMAND, ID_SB_FIND_TEXT);
        if (find.found) {
            EXPECT_EQ(std::string(view->Tree().GetItemText(view->Tree().GetSelectedItem())), find.found);
            EXPECT_TRUE(dialogs.MessageBeeps().empty());
        } else {
            EXPECT_EQ(view->Tree().GetSelectedItem(), system);
            EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
            EXPECT_EQ(std::string(view->AccountText()),
                      "\"" + std::string(find.text) + "\" was not found from the chosen item on");
        }
    }

    // A frequency search from an item of another kind does nothing.
    const size_t before = server_.RequestCount();
    view->SetContextItem(system);
    // The context item is a trunked system, not a county, and no reply has been prepared: the
    // command has to return without opening a dialog or sending a request.
    view->SendMessage(WM_COMMAND, ID_SB_SEARCH_COUNTY);
    WaitIdle();
    EXPECT_EQ(server_.RequestCount(), before);
    // The country and then the state are selected in turn, with a wait after each, since a level's
    // items exist only once the level above has loaded.
    view->Tree().SelectItem(Child(view->CountriesItem(), "United States, US (#1)"));
    WaitIdle();
    HTREEITEM state = Child(Child(view->CountriesItem(), "United States, US (#1)"), "California");
    view->Tree().SelectItem(state);
    WaitIdle();
    view->SetContextItem(state);
    answer("154.25");
    view->SendMessage(WM_COMMAND, ID_SB_SEARCH_STATE);
    WaitIdle();
    const auto request = server_.Requests().back();
    EXPECT_EQ(request.operation, "searchStateFreq");
    EXPECT_EQ(request.elements.at("stid"), "6");
    // The service gets the text as it was typed, while the result's heading shows the frequency
    // with four decimals, 154.2500.
    EXPECT_EQ(request.elements.at("freq"), "154.25");
    EXPECT_NE(Child(view->SearchResultsItem(), "Search California Results for 154.2500"), nullptr);
}

// ---- Drag and export ----

// The operator drags an item of the System Builder's tree to a screen point and lets go.
// `begun` is told once the drag has started, `over` once the pointer is over the target.
void DragItem(CSystemBuilder* view, HTREEITEM item, CPoint to, const std::function<void()>& begun = {},
              const std::function<void()>& over = {}) {
    auto* tree = qobject_cast<QTreeWidget*>(view->Tree().GetWidget());
    tree->scrollToItem(reinterpret_cast<QTreeWidgetItem*>(item));
    const QRect rect = tree->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(item));
    // Presses a little way in from the left edge of the row, so the point lies on the item
    // whatever the length of its text.
    const QPoint start(rect.left() + 10, rect.center().y());
    SendMouse(tree->viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Moves two pixels further than Qt's drag threshold; a shorter move would still count as a
    // click and begin no drag.
    SendMouse(tree->viewport(), QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0),
              Qt::LeftButton);
    if (begun) begun();
    // Once a drag is under way the mouse is captured, so the later events go to the widget holding
    // it, in that widget's coordinates. If the drag was refused nobody holds the mouse, and the
    // tree's viewport gets them.
    QWidget* grabber = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : tree->viewport();
    SendMouse(grabber, QEvent::MouseMove, grabber->mapFromGlobal(QPoint(to.x, to.y)), Qt::LeftButton);
    if (over) over();
    // The release goes to the same widget as the move, even if the capture has changed meanwhile.
    SendMouse(grabber, QEvent::MouseButtonRelease, grabber->mapFromGlobal(QPoint(to.x, to.y)), Qt::NoButton);
    ProcessPendingEvents();
}

// An unknown kind is refused with the reason on the account line; a kind that makes nothing is
// ignored without a word.
TEST_F(TrunkResultsTest, DraggingKindsWithoutAnObjectBeepsOnlyForUnknownKinds) {
    OpenSystem();
    const struct {
        HTREEITEM item;
        bool beeps;
    } cases[] = {{Child(view->CountriesItem(), "United States, US (#1)"), false},
                 {Child(view->SearchResultsItem(), "Trunk Radio Systems with ID Code 4A2C"), false},
                 {view->CountriesItem(), true}};
    for (const auto& c : cases) {
        ASSERT_NE(c.item, nullptr);
        dialogs.Clear();
        DragItem(view, c.item, CPoint(5, 5));
        const std::string text(view->Tree().GetItemText(c.item));
        EXPECT_EQ(dialogs.MessageBeeps().size(), c.beeps ? 1u : 0u) << text;
        // Compares two truths: the refusal must be on the account line exactly when a beep is
        // expected. The text contains the item's label, so a message about another item cannot be
        // taken for it.
        EXPECT_EQ(std::string(view->AccountText()) ==
                      "\"" + text + "\" cannot be dragged: it makes no channel, site, talk group or system",
                  c.beeps)
            << text << ": " << view->AccountText();
        // Whether refused or ignored, the attempt must leave no object being dragged and no
        // captured mouse, or the next drag would start from a stale state.
        EXPECT_EQ(view->DragObject(), nullptr);
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
    }
}

TEST_F(TrunkResultsTest, ATrunkedSystemDroppedOnABankKeepsTheChosenSite) {
    HTREEITEM system = OpenSystem();
    // The window ends at 560 and the target begins at 580, so the drop point lies on the target
    // alone.
    frame->MoveWindow(0, 0, 560, 620);
    TreeHost target(RUNTIME_CLASS(TestObjectTree), CRect(580, 0, 790, 400));
    auto* to = static_cast<TestObjectTree*>(target.View());
    Bank* bank = AddNamed<Bank>(to->root.get(), "Bank A");
    to->OnInitialUpdate();
    ProcessPendingEvents();

    std::vector<std::string> offered;
    // Prepared before the drag because the site dialog is modal and comes up inside DragItem,
    // which could not go on without an answer.
    WhenShown<CTrunkSiteSelection>([&](CTrunkSiteSelection& selection) {
        auto* list = static_cast<CComboBox*>(selection.GetDlgItem(int(IDC_TRUNK_SITE_LIST)));
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetLBText(i, text);
            // Notes each label with its item data, which is the site's index in the system: 0, 1
            // and 2.
            offered.push_back(std::string(text) + " = " + std::to_string(list->GetItemData(i)));
        }
        list->SetCurSel(1);
        // Setting the selection from code sends no change notification, so it is sent by hand.
        // Without it the dialog would not learn of the choice.
        selection.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRUNK_SITE_LIST, CBN_SELCHANGE),
                              LPARAM(list->m_hWnd));
        selection.SendMessage(WM_COMMAND, IDOK);
    });
    std::vector<UINT> cursors;
    const auto cursor = [&] { cursors.push_back(view->Drag().GetCursorId()); };
    // The same function serves both moments, so the list holds the cursor at the start of the drag
    // and then the one over the bank.
    DragItem(view, system, ScreenPointOf(to, bank), cursor, cursor);
    // The built object's cursor, then the one the target's answer names.
    EXPECT_EQ(cursors, (std::vector<UINT>{kDragCursorBuilt, kDragCursorAllowed}));
    EXPECT_EQ(offered,
              (std::vector<std::string>{"#1 Mount Diablo, N 37 52.800, W 121 54.600, 40 = 0",
                                        "#2 North Tower, Springfield = 1", "#3 South Ridge, Hayward = 2"}));
    ASSERT_EQ(to->drops.size(), 1u);
    EXPECT_EQ(to->drops[0].name, "Statewide Radio System");
    // A bank takes a system (the group editor makes a bank of it), so the copy went under it.
    EXPECT_EQ(to->drops[0].target, bank);
    System* dropped = nullptr;
    for (Object* child : bank->List())
        if (child->Type() == OBJECT_TYPE_SYSTEM) dropped = static_cast<System*>(child);
    ASSERT_NE(dropped, nullptr);
    std::vector<std::string> sites;
    // The sites are read with the first/next pair, which keeps its place in the system. The loop
    // must run to the end to show that the choice left a single site.
    for (Site* site = dropped->GetFirstSite(); site; site = dropped->GetNextSite())
        sites.push_back(site->m_name);
    EXPECT_EQ(sites, std::vector<std::string>{"Site #2, North Tower"});
    EXPECT_EQ(view->DragObject(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_TRUE(dialogs.MessageBeeps().empty());

    // A target that refuses the drop: the default beep, and the account line says so.
    to->dropAnswer = int(OBJECT_DROP_REFUSED);
    // A talkgroup needs no choice of site, so no dialog reply is prepared here. Up to now there
    // was no beep, hence the one found afterwards belongs to the refusal.
    DragItem(view, view->Tree().GetChildItem(Child(system, "Fire")), ScreenPointOf(to, bank));
    EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_OK});
    EXPECT_EQ(std::string(view->AccountText()), CSystemBuilder::kDropRefused);
    EXPECT_EQ(view->DragObject(), nullptr);
}

TEST(TrunkSiteSelectionTest, TheChoiceStaysUnsetUntilTheUserPicks) {
    // This test has no fixture, so it sets up the home folder, the application and the window
    // classes itself, in that order, before any window is made.
    TemporaryVeltrimHome home;
    CVeltrimApp app;
    InstallWebDatabaseWindows();
    CTreeCtrl tree;
    HostFrame host;
    ASSERT_TRUE(host.Open(300, 200));
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &host, 1));
    System system;
    for (const char* label : {"#1 Mount Diablo", "#2 North Tower, Springfield", "#3 South Ridge"}) {
        auto* site = new Site;
        // The dialog takes its labels from the tree items, not from the sites' names; this name
        // would show up in the list if that changed.
        site->m_name = "not shown";
        site->m_treeItem = tree.InsertItem(label);
        system.AddObject(site, 1);
    }
    system.AddObject(new Site, 1); // no tree item: an empty label
    // The picks are made one after the other and the last one counts: 1 and then 0 gives 0. With
    // no pick the choice stays at -1. Index 3, the site with the empty label, is as valid as the
    // others.
    const struct {
        std::vector<int> picks;
        int choice;
    } cases[] = {{{}, -1}, {{1, 0}, 0}, {{1}, 1}, {{3}, 3}};
    for (const auto& c : cases) {
        std::vector<std::string> labels;
        WhenShown<CTrunkSiteSelection>([&](CTrunkSiteSelection& selection) {
            auto* list = static_cast<CComboBox*>(selection.GetDlgItem(int(IDC_TRUNK_SITE_LIST)));
            for (int i = 0; i < list->GetCount(); ++i) {
                CString text;
                list->GetLBText(i, text);
                labels.push_back(std::string(text));
            }
            if (c.picks.empty()) ExpectScreenshot(selection.GetWidget(), "trunk_site_selection");
            for (int pick : c.picks) {
                list->SetCurSel(pick);
                selection.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRUNK_SITE_LIST, CBN_SELCHANGE),
                                      LPARAM(list->m_hWnd));
            }
            selection.SendMessage(WM_COMMAND, IDOK);
        });
        CTrunkSiteSelection selection;
        // Both the system and the tree are set before DoModal, since the list is filled from them
        // when the dialog opens.
        selection.m_system = &system;
        selection.m_tree = &tree;
        // OK is accepted even when nothing was picked, so a caller has to look at the choice for
        // -1 and not rely on the dialog's result.
        EXPECT_EQ(selection.DoModal(), IDOK);
        EXPECT_EQ(selection.m_selectedSite, c.choice);
        EXPECT_EQ(labels, (std::vector<std::string>{"#1 Mount Diablo", "#2 North Tower, Springfield",
                                                    "#3 South Ridge", ""}));
    }
    host.DestroyWindow();
}

TEST_F(TrunkResultsTest, AnExportedSystemFileReadsBackAndAFailedWriteIsShown) {
    HTREEITEM system = OpenSystem();
    // The path the export is expected to suggest: the system's name with the extension, in the
    // documents folder. The file dialog is accepted untouched, so the file appears here only if
    // the suggestion was right.
    const std::string path = app.MakeDocPath("Statewide Radio System.qxs");
    // The folder is made beforehand, because in the temporary home it may not exist yet and the
    // file can only be written into an existing one.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    view->SetContextItem(system);
    // Accepting is protected in QFileDialog but public in QDialog. The cast gets past that, and as
    // the call is virtual the file dialog's own version still runs.
    WhenFileDialogShown([](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
    view->SendMessage(WM_COMMAND, ID_SB_EXPORT_SYSTEM);
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    File file(path, FILE_MODE_READ);
    ASSERT_EQ(file.Status(), FILE_OK);
    auto* read = dynamic_cast<System*>(file.GetObject());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_name, "Statewide Radio System");
    EXPECT_EQ(ObjectNames(read), (std::vector<std::string>{"Site #1, Mount Diablo", "Site #2, North Tower",
                                                           "Site #3, South Ridge", "Fire", "Police"}));
    EXPECT_TRUE(dialogs.Boxes().empty());
    // The Files pane lists it.
    TreeHost files(RUNTIME_CLASS(CFileTreeView), CRect(580, 0, 790, 400));
    auto* pane = static_cast<CFileTreeView*>(files.View());
    ASSERT_NE(pane, nullptr);
    pane->SendMessage(WM_INITIALUPDATE, 0, 0);
    pane->m_frameReady = 1;
    ProcessPendingEvents();
    std::vector<std::string> lines;
    for (HTREEITEM line = pane->GetTreeCtrl().GetChildItem(pane->m_rootItem); line;
         line = pane->GetTreeCtrl().GetNextSiblingItem(line))
        lines.push_back(std::string(pane->GetTreeCtrl().GetItemText(line)));
    // A line is made of the system's name, its info text and the file's name in brackets. The
    // first two come from inside the file, so the listing shows that the pane could read it.
    EXPECT_EQ(lines,
              std::vector<std::string>{"Statewide Radio System Sacramento [Statewide Radio System.qxs]"});

    // A file that cannot be written: the user is told, with the path and the reason.
    const std::string nowhere = home_.PathInside("no such folder") + "/Statewide Radio System.qxs";
    EXPECT_NE(view->SaveSystemFile(view->BuildExportSystem(system), nowhere), FILE_OK);
    // Three hundred characters are beyond the 255 that common file systems allow for a name, so
    // opening the file fails with ENAMETOOLONG, whose text the second box must contain.
    EXPECT_NE(view->SaveSystemFile(new System, std::string(300, 'x') + ".qxs"), FILE_OK);
    // One box for each failed write. The successful export above showed none, so the indexes 0 and
    // 1 match the two calls in order.
    ASSERT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Export System");
    EXPECT_NE(dialogs.Boxes()[0].text.find(nowhere), std::string::npos) << dialogs.Boxes()[0].text;
    EXPECT_NE(dialogs.Boxes()[1].text.find(std::strerror(ENAMETOOLONG)), std::string::npos);

    // A kind that builds no system is refused, and the account line says why.
    view->SetContextItem(Child(system, "Fire"));
    // A talkgroup category builds no system, so the command stops before any file dialog, and none
    // is prepared for. It beeps and leaves the reason on the account line instead of opening a
    // third box.
    view->SendMessage(WM_COMMAND, ID_SB_EXPORT_SYSTEM);
    EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
    EXPECT_EQ(std::string(view->AccountText()),
              "No system file can be made from \"Fire\": only a loaded system, category, agency or call sign "
              "makes one");
}

} // namespace
