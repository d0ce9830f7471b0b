// The object tree's look per kind (picture, text, weight, colour), its sort order, the tip it
// shows over an item, and its two switches kept in the profile.
#include "object_tree_fixture.h"

#include "dravik/group_objects.h"
#include "dravik/scan_app.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds small object trees, lets a hosted view turn them into items and compares what the control
// then shows with tables of expected looks. A test fills or replaces the view's root first and
// calls Show after that, since the item handles that LookOf and ChildTexts read from the objects
// are made there. Tips are checked twice: through the view, where the cursor's position matters,
// and straight from DescribeObject, which needs no tree. The last test closes one view and opens
// another to see the switches carried over.
struct Look {
    std::string text;
    int picture;
    BOOL bold;
    COLORREF colour;
};

class ObjectTreeViewTest : public ::testing::Test {
protected:
    // Leaves the tree unfilled, so that a test can add to the root or replace it before Show.
    void SetUp() override {
        host_ = std::make_unique<TreeHost>(RUNTIME_CLASS(TestObjectTree), CRect(0, 0, 400, 500));
        view_ = static_cast<TestObjectTree*>(host_->View());
        ASSERT_TRUE(view_);
    }
    void Show() {
        view_->OnInitialUpdate(); // makes the tip and fills the tree
        TreeWidgetOf(view_)->expandAll();
        ProcessPendingEvents();
    }
    Look LookOf(const Object* object) {
        auto item = static_cast<HTREEITEM>(object->m_treeItem);
        int image = -1, selected = -1;
        view_->GetTreeCtrl().GetItemImage(item, image, selected);
        EXPECT_EQ(image, selected) << "both pictures alike";
        COLORREF colour = view_->GetItemColor(item);
        return {view_->GetTreeCtrl().GetItemText(item), image, view_->GetItemBold(item),
                colour == CLR_DEFAULT ? 0 : colour};
    }
    std::vector<std::string> ChildTexts(const Object* object) {
        std::vector<std::string> texts;
        CTreeCtrl& tree = view_->GetTreeCtrl();
        for (HTREEITEM child = tree.GetChildItem(static_cast<HTREEITEM>(object->m_treeItem)); child;
             child = tree.GetNextSiblingItem(child))
            texts.push_back(tree.GetItemText(child));
        return texts;
    }

    TemporaryVeltrimHome home_;
    std::unique_ptr<TreeHost> host_;
    TestObjectTree* view_ = nullptr;
};

TEST_F(ObjectTreeViewTest, EachKindHasItsPictureTextWeightAndColour) {
    struct Row {
        const char* what;
        // Answers the object to look at, which may sit several levels below the root.
        std::function<Object*(Object* root)> make;
        Look look;
    };
    // In these rows the weight follows the name: bold where there is one, plain where the text
    // falls back to Empty and the kind.
    const Row rows[] = {
        {"conventional system",
         [](Object* r) { return AddNamed<System>(r, "County"); },
         {"County (Conventional)", 50, TRUE, 0}},
        {"P25 system",
         [](Object* r) {
             auto* s = AddNamed<System>(r, "State");
             s->m_systemKind = 12;
             return s;
         },
         {"State (P25)", 14, TRUE, 0}},
        {"kind 27 wraps to index 7",
         [](Object* r) {
             auto* s = AddNamed<System>(r, "Odd");
             s->m_systemKind = 27;
             return s;
         },
         {"Odd (None)", 14, TRUE, 0}},
        {"empty unnamed system",
         [](Object* r) { return AddNamed<System>(r, ""); },
         {"Empty System", 50, FALSE, 0}},
        {"empty unnamed site",
         [](Object* r) { return AddNamed<Site>(AddNamed<System>(r, "S"), ""); },
         {"Empty Site", 21, FALSE, 0}},
        {"named site of type 0",
         [](Object* r) { return AddNamed<Site>(AddNamed<System>(r, "S"), "North"); },
         {"North", 21, TRUE, 0}},
        {"site of type 6",
         [](Object* r) {
             auto* site = AddNamed<Site>(AddNamed<System>(r, "S"), "Hill");
             // Type 6 puts its name in brackets after the site's own; the type 0 row above shows
             // the bare name.
             site->m_siteType = 6;
             return site;
         },
         {"Hill (P-25)", 21, TRUE, 0}},
        {"empty pool",
         [](Object* r) { return AddNamed<Pool>(AddNamed<System>(r, "S"), ""); },
         {"Empty Pool", 25, FALSE, 0}},
        {"locked-out frequency",
         [](Object* r) {
             auto* freq = AddNamed<Freq>(AddNamed<Site>(AddNamed<System>(r, "S"), "N"), "Dispatch");
             freq->m_frequency = 154430000;
             // COLORREF keeps red in its low byte, so the expected 255 is pure red.
             freq->m_lockedOut = 1;
             return freq;
         },
         {"154.4300 MHz, Dispatch", 15, TRUE, 255}},
        {"empty talk group",
         [](Object* r) { return AddNamed<Talk>(AddNamed<Pool>(AddNamed<System>(r, "S"), "P"), ""); },
         {"Empty ID", 18, FALSE, 0}},
        {"history log renamed",
         [](Object* r) {
             auto* log = new Tray;
             log->m_name = "Scanning Journal";
             r->AddObject(log, 1);
             return log;
         },
         {"History Log", 0, TRUE, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a fresh root. Show has to follow before the tree is read, because the
        // items on display still belong to the previous one.
        view_->root = std::make_unique<Root>();
        Object* object = row.make(view_->root.get());
        Show();
        const Look look = LookOf(object);
        EXPECT_EQ(look.text, row.look.text);
        EXPECT_EQ(look.picture, row.look.picture);
        EXPECT_EQ(look.bold, row.look.bold);
        EXPECT_EQ(look.colour, row.look.colour);
    }
    // The last row's root is still in place here, so the history log row has to stay last.
    EXPECT_EQ(view_->root->List().front()->m_name, "History Log") << "the log's own name changed";
}

TEST_F(ObjectTreeViewTest, GroupKindsBanksChannelsRangesAndUsers) {
    // A group file's objects under a group at the tree's top.
    auto group = std::make_unique<Group>();
    group->m_name = "Scanner";
    auto* bank = AddNamed<Bank>(group.get(), "Fire");
    auto* channel = AddNamed<Chan>(bank, "Engine 1");
    channel->parm.frequency = 453100000;
    channel->m_lockout = 255;
    auto* emptyChannel = AddNamed<Chan>(bank, "");
    // No lockout is set here, yet this one is expected in red, unlike the empty channel.
    auto* emptyUser = AddNamed<User>(bank, "");
    // The same class as the channel, but directly under the group and with two limits instead of
    // one frequency; it is expected with picture 8, not 15.
    auto* range = AddNamed<Chan>(group.get(), "Air");
    range->parm.low_limit = 118000000;
    range->parm.high_limit = 137000000;
    // Moving the pointer leaves the objects where they are, so bank, channel and the rest stay
    // valid, while group itself is null from here on.
    view_->root = std::move(group);
    Show();
    struct Expected {
        const Object* object;
        Look look;
    };
    const Expected expected[] = {
        {view_->root.get(), {"Scanner", 20, TRUE, 0}},
        {bank, {"Fire (Conventional)", 50, TRUE, 0}},
        {channel, {"453.1000 MHz, Engine 1", 15, TRUE, 255}},
        {emptyChannel, {"Empty Channel", 15, FALSE, 0}},
        {emptyUser, {"Empty User ID", 18, FALSE, 255}},
        {range, {"118.0000 MHz -> 137.0000 MHz, Air", 8, TRUE, 0}},
    };
    for (const Expected& row : expected) {
        SCOPED_TRACE(row.look.text);
        const Look look = LookOf(row.object);
        EXPECT_EQ(look.text, row.look.text);
        EXPECT_EQ(look.picture, row.look.picture);
        EXPECT_EQ(look.bold, row.look.bold);
        EXPECT_EQ(look.colour, row.look.colour);
    }
}

TEST_F(ObjectTreeViewTest, NameTablesWrapByTheirModulus) {
    EXPECT_STREQ(SystemKindName(12), "P25");
    EXPECT_STREQ(SystemKindName(27), "None");
    // The modulus keeps a value inside its own stretch of names: 8 % 6 = 2 gives entry 22 here,
    // and 23 % 12 = 11 below gives entry 37.
    EXPECT_STREQ(FrequencyModeName(8), "FM"); // 20 + 8 % 6
    EXPECT_STREQ(SiteTypeName(0), "CONV");
    EXPECT_STREQ(SiteTypeName(23), "LTR"); // 26 + 23 % 12
    EXPECT_STREQ(ChannelModeName(0x1F), "CW-N");
}

TEST_F(ObjectTreeViewTest, ChildrenSortByKindThenByNameWithoutCase) {
    auto* system = AddNamed<System>(view_->root.get(), "S");
    AddNamed<Pool>(system, "Alpha Pool");
    AddNamed<Site>(system, "bravo");
    AddNamed<Site>(system, "Alpha");
    AddNamed<Pool>(system, "able");
    Show();
    // Sites come before pools although a pool was added first. Comparing bytes would put Alpha
    // Pool (A is 65) before able (a is 97); without case the second letters decide, and b comes
    // before l.
    EXPECT_EQ(ChildTexts(system), (std::vector<std::string>{"Alpha", "bravo", "able", "Alpha Pool"}));
}

TEST_F(ObjectTreeViewTest, TheTipDescribesTheObjectUnderTheCursorOnce) {
    auto* system = AddNamed<System>(view_->root.get(), "County");
    auto* site = AddNamed<Site>(system, "North");
    AddNamed<Freq>(site, "F1");
    auto* pool = AddNamed<Pool>(system, "Fire");
    auto* talk = AddNamed<Talk>(pool, "Dispatch");
    talk->m_id.value = 1234;
    talk->m_airTime = 2500;
    talk->m_hits = 3;
    Show();
    const auto pointOf = [&](const Object* object) {
        CRect rect;
        // TRUE asks for the rectangle of the text alone, so 4 pixels in from its left edge is on
        // the label.
        view_->GetTreeCtrl().GetItemRect(static_cast<HTREEITEM>(object->m_treeItem), &rect, TRUE);
        return CPoint(rect.left + 4, rect.CenterPoint().y);
    };
    view_->ShowObjectTip(pointOf(system));
    EXPECT_EQ(view_->m_tip.GetTitle(), "System");
    // Sites and Pools count the children by kind, one each; the hints follow after a blank line.
    EXPECT_EQ(view_->m_tip.GetBody(), "Type:\tConventional\nName:\tCounty\nInfo:\t\nSites:\t1\nPools:\t1\n\n"
                                      "Right-click for additional features.\nDrag to copy this item.");
    view_->ShowObjectTip(pointOf(site));
    EXPECT_EQ(view_->m_tip.GetBody(), "Type:\tCONV\nName:\tNorth\nInfo:\t\nFreqs:\t1\n\n"
                                      "Right-click for additional features.\nDrag to copy this item.");
    view_->ShowObjectTip(pointOf(talk));
    EXPECT_EQ(view_->m_tip.GetTitle(), "Talk Group ID");
    // The air time of 2500 appears as 2.5, and Last is Never because no time was set.
    EXPECT_NE(view_->m_tip.GetBody().find("Airtime:\t2.5\nHits:\t3\nLast:\tNever\n\n"), std::string::npos)
        << view_->m_tip.GetBody();

    // The cursor standing still, or over the profile root, leaves the tip as it is.
    const CPoint still = pointOf(talk);
    // A marker text: it survives only if the calls below leave the tip untouched.
    view_->m_tip.SetTipText("kept", "kept");
    view_->ShowObjectTip(still);
    EXPECT_EQ(view_->m_tip.GetTitle(), "kept");
    // This point differs from the last one, so it is the root, not a still cursor, that keeps the
    // tip.
    view_->ShowObjectTip(pointOf(view_->root.get()));
    EXPECT_EQ(view_->m_tip.GetTitle(), "kept");
    EXPECT_EQ(view_->m_lastTipPoint, still);
}

TEST_F(ObjectTreeViewTest, TipTextsByKind) {
    struct Row {
        std::function<Object*()> make;
        // Null where the title should be the object's own descr().
        const char* title;
        const char* body;
        bool dragHint;
        bool changeHint;
    };
    const Row rows[] = {
        {[] { return new Group; }, "Group: Radio Type 0", "Name:\t\nInfo:\t\nBanks:\t0 (0 empty)", false,
         false},
        {[] { return new DRMBlob(53420016, 816); }, nullptr, "", false, true},
        {[] { return new Tray; }, "History Log", "", false, false},
        {[] { return new LocAlert; }, "", "", true, false},
        {[] {
             auto* note = new Note;
             note->m_flags = NOTE_FLAG_EVENT;
             note->m_eventNumber = 7;
             note->m_name = "Start";
             return note;
         },
         "Event Marker", "Event:\t7\nName:\tStart\nInfo:\t\nTime:\tNever", false, false},
    };
    for (const Row& row : rows) {
        std::unique_ptr<Object> object(row.make());
        SCOPED_TRACE(object->descr());
        const ObjectTipText tip = DescribeObject(object.get());
        EXPECT_EQ(tip.title, row.title ? std::string(row.title) : object->descr());
        EXPECT_EQ(tip.body, row.body);
        EXPECT_EQ(tip.dragHint, row.dragHint);
        EXPECT_EQ(tip.changeHint, row.changeHint);
    }
    Root root;
    EXPECT_FALSE(DescribeObject(&root).known);
}

TEST_F(ObjectTreeViewTest, TheSwitchesAreReadAtConstructionAndKeptAtDestruction) {
    CScanApp* app = CScanApp::GetScanApp();
    EXPECT_EQ(view_->m_showEmptyItems, 1);
    EXPECT_EQ(view_->m_showActiveAssistance, 1);
    view_->m_showActiveAssistance = 0;
    host_.reset();
    // The fallback passed is 1, so a 0 can only come from the stored value.
    EXPECT_EQ(app->GetProfileIntA("ObjectViewer", "ShowActiveAssistance", 1), 0);
    // Written after the first view is gone, because that view stores its switches as it goes and
    // would put its own 1 back.
    app->WriteProfileInt("ObjectViewer", "ShowEmptyItems", 0);
    TreeHost next(RUNTIME_CLASS(TestObjectTree), CRect(0, 0, 300, 300));
    EXPECT_EQ(next.View()->m_showEmptyItems, 0);
    EXPECT_EQ(next.View()->m_showActiveAssistance, 0);
}

} // namespace
