// Message maps, command routing through view, document, frames and application, update-UI,
// command ranges, notifications, registered messages, runtime classes and control events.
#include "ui_environment.h"

#include "mfc/cmd_ui.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/mdi.h"
#include "mfc/resources.h"
#include "mfc/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Handlers append their name here, so the order of entries is the order in which they ran. Both
// fixtures clear it in SetUp, and Route clears it before each command; without that, one test's
// entries would show up in the next.
std::vector<std::string> handled;

// Commands and which objects handle them (view, document, child frame, main frame, application).
constexpr UINT kAll = 30001;
// For the "AndUp" ids each later object in the list above has an entry too, so a route naming a
// single object also proves that the first taker stopped the command.
constexpr UINT kDocAndUp = 30002;
constexpr UINT kChildAndUp = 30003;
constexpr UINT kMainAndApp = 30004;
constexpr UINT kMainOnly = 30005;
constexpr UINT kAppOnly = 30006;
constexpr UINT kNobody = 30007;
constexpr UINT kViewDeclines = 30008; // the view's handler lets the command go on
constexpr UINT kDisabled = 30009;     // handled, but its update handler disables it
constexpr UINT kDocTemplateId = 30100;

// Its second handler can run only after the view has declined kViewDeclines, since the view's map
// lists that command too.
class RoutingDoc : public CDocument {
    DECLARE_DYNCREATE(RoutingDoc)
protected:
    void OnAll() { handled.push_back("doc"); }
    void OnViewDeclines() { handled.push_back("doc"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RoutingDoc, CDocument)
BEGIN_MESSAGE_MAP(RoutingDoc, CDocument)
ON_COMMAND(kAll, OnAll)
ON_COMMAND(kDocAndUp, OnAll)
ON_COMMAND(kViewDeclines, OnViewDeclines)
END_MESSAGE_MAP()

class RoutingView : public CView {
    DECLARE_DYNCREATE(RoutingView)
public:
    int checkState = 1;
    int handlerQueries = 0; // the times the view was asked whether a handler exists

    // A CN_COMMAND call with a non-null pHandlerInfo asks whether a handler exists and runs none.
    // Only those calls are counted; every call then goes on to CView unchanged, so counting does
    // not alter the routing.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (nCode == CN_COMMAND && pHandlerInfo) ++handlerQueries;
        return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    void OnAll() { handled.push_back("view"); }
    // An ON_COMMAND_EX handler returns whether it took the command. FALSE sends it on along the
    // route, which gives "view declined, doc" for kViewDeclines.
    BOOL OnDeclines(UINT) {
        handled.push_back("view declined");
        return FALSE;
    }
    // Its text must never reach the log: the update handler below disables the command, and the
    // expected route for kDisabled is empty.
    void OnDisabled() { handled.push_back("view ran a disabled command"); }
    // Sets the check mark only. It leaves the enabled state untouched, which the update test reads
    // as -1 in the recorder.
    void OnUpdateAll(CCmdUI* ui) { ui->SetCheck(checkState); }
    void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RoutingView, CView)
BEGIN_MESSAGE_MAP(RoutingView, CView)
ON_COMMAND(kAll, OnAll)
ON_COMMAND_EX(kViewDeclines, OnDeclines)
ON_COMMAND(kDisabled, OnDisabled)
ON_UPDATE_COMMAND_UI(kAll, OnUpdateAll)
ON_UPDATE_COMMAND_UI(kDisabled, OnUpdateDisabled)
END_MESSAGE_MAP()

class RoutingChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(RoutingChild)
protected:
    // One handler serves each entry of this map, so the log tells which object took a command but
    // not which id; Route pairs the two by sending one id at a time.
    void OnCommand_() { handled.push_back("child"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RoutingChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(RoutingChild, CMDIChildWnd)
ON_COMMAND(kAll, OnCommand_)
ON_COMMAND(kDocAndUp, OnCommand_)
ON_COMMAND(kChildAndUp, OnCommand_)
END_MESSAGE_MAP()

class RoutingMain : public CMDIFrameWnd {
    DECLARE_DYNCREATE(RoutingMain)
protected:
    void OnCommand_() { handled.push_back("main"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RoutingMain, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(RoutingMain, CMDIFrameWnd)
ON_COMMAND(kAll, OnCommand_)
ON_COMMAND(kDocAndUp, OnCommand_)
ON_COMMAND(kChildAndUp, OnCommand_)
ON_COMMAND(kMainAndApp, OnCommand_)
ON_COMMAND(kMainOnly, OnCommand_)
END_MESSAGE_MAP()

class RoutingApp : public CWinApp {
public:
    RoutingApp() : CWinApp("Routing") {}

protected:
    void OnCommand_() { handled.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RoutingApp, CWinApp)
ON_COMMAND(kAll, OnCommand_)
ON_COMMAND(kDocAndUp, OnCommand_)
ON_COMMAND(kChildAndUp, OnCommand_)
ON_COMMAND(kMainAndApp, OnCommand_)
ON_COMMAND(kAppOnly, OnCommand_)
END_MESSAGE_MAP()

// An update-UI target that records what the handlers set.
class RecordingCmdUI : public CCmdUI {
public:
    // -1 means that no one has set the state, which keeps "left alone" apart from FALSE (0) and
    // TRUE (1).
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override {
        enabled = on;
        // This override does not call the base class, so it must raise the flag itself; the flag
        // records that a handler has decided the enabled state.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check; }
};

// Builds an application, a main frame and one document template for each test. No document is open
// at first: tests that need a view, document and child frame in the route open one themselves.
class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        handled.clear();
        app = std::make_unique<RoutingApp>();
        // Held by a bare pointer and never deleted here: a frame window deletes itself when its
        // window is destroyed.
        main = new RoutingMain;
        ASSERT_TRUE(main->LoadFrame(30000));
        app->m_pMainWnd = main;
        main->ShowWindow(SW_SHOW);
        docTemplate = new CMultiDocTemplate(kDocTemplateId, RUNTIME_CLASS(RoutingDoc),
                                            RUNTIME_CLASS(RoutingChild), RUNTIME_CLASS(RoutingView));
        // The application takes the template over; docTemplate is only a borrowed pointer and must
        // not be used after app.reset().
        app->AddDocTemplate(docTemplate);
    }
    void TearDown() override {
        // Detached first, so that the application does not keep a pointer to a frame that is about
        // to delete itself.
        app->m_pMainWnd = nullptr;
        // TearDown also runs when the assertion on LoadFrame fails, and then there may be no
        // window to destroy.
        if (main->m_hWnd) main->DestroyWindow();
        app.reset();
        ProcessPendingEvents();
    }
    // Sends the id as a menu would, with no control handle, and returns the names of the handlers
    // that ran, joined by ", ". An empty string means that none ran, either because nobody has a
    // handler or because the command is disabled.
    std::string Route(UINT id) {
        handled.clear();
        main->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
        std::string route;
        for (const auto& step : handled)
            route.append(route.empty() ? "" : ", ").append(step);
        return route;
    }

    std::unique_ptr<RoutingApp> app;
    RoutingMain* main = nullptr;
    CMultiDocTemplate* docTemplate = nullptr;
};

TEST_F(RoutingTest, ACommandGoesToTheFirstOfViewDocumentFrameAndApplication) {
    // One call makes the document, its child frame and its view, which puts all three in front of
    // the main frame on the route.
    CDocument* doc = app->OpenDocumentFile("unused.txt");
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(main->MDIGetActive(), nullptr);
    struct Case {
        UINT id;
        const char* route;
    } cases[] = {
        {kAll, "view"},
        {kDocAndUp, "doc"},
        {kChildAndUp, "child"},
        // As in MFC, the active child's own routing ends with the application, before the
        // main frame is asked.
        {kMainAndApp, "app"},
        {kMainOnly, "main"},
        {kAppOnly, "app"},
        {kNobody, ""},
        {kViewDeclines, "view declined, doc"},
        {kDisabled, ""},
    };
    // kDisabled gives an empty route although the view has a handler for it: a command without a
    // control is checked against its update handler before it is run.
    for (const auto& c : cases)
        EXPECT_EQ(Route(c.id), c.route) << c.id;
}

// The reverse of the order with an active child: there kMainAndApp ends at "app", here at "main".
// kAll also falls to the main frame, the first object left that lists it.
TEST_F(RoutingTest, WithoutAChildTheMainFrameComesBeforeTheApplication) {
    EXPECT_EQ(Route(kMainAndApp), "main");
    EXPECT_EQ(Route(kAppOnly), "app");
    EXPECT_EQ(Route(kAll), "main");
}

TEST_F(RoutingTest, UpdateHandlersFollowTheSameRouteAndUnhandledCommandsAreDisabled) {
    ASSERT_NE(app->OpenDocumentFile("unused.txt"), nullptr);
    auto* view = dynamic_cast<RoutingView*>(main->MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    // Neither the view's default of 1 nor the recorder's -1, so a 0 in the recorder can only have
    // come through this view's handler.
    view->checkState = 0;

    RecordingCmdUI all;
    all.m_nID = kAll;
    // The result tells whether an update handler ran, not whether the command is enabled. The
    // second argument asks for the command to be disabled when it has no handler at all.
    EXPECT_TRUE(all.DoUpdate(main, TRUE));
    EXPECT_EQ(all.checked, 0);
    EXPECT_EQ(all.enabled, -1); // the handler left it alone

    RecordingCmdUI appOnly; // a handler exists but no update handler: enabled
    appOnly.m_nID = kAppOnly;
    EXPECT_FALSE(appOnly.DoUpdate(main, TRUE));
    EXPECT_EQ(appOnly.enabled, TRUE);

    RecordingCmdUI nobody; // no handler anywhere: disabled
    nobody.m_nID = kNobody;
    EXPECT_FALSE(nobody.DoUpdate(main, TRUE));
    EXPECT_EQ(nobody.enabled, FALSE);

    RecordingCmdUI disabled;
    disabled.m_nID = kDisabled;
    // A command handler exists here too, yet the FALSE set by the update handler stands and is not
    // replaced by the enabling that a found handler would bring.
    EXPECT_TRUE(disabled.DoUpdate(main, TRUE));
    EXPECT_EQ(disabled.enabled, FALSE);
}

// The idle pass asks every shown button's command: a handler of the main frame or the
// application, where the route ends, enables it without the route through the active child's
// windows being walked once more to learn that some handler exists; one that only those windows
// have is still found through them.
TEST_F(RoutingTest, AHandlerWhereTheRouteEndsEnablesWithoutAskingTheWindowsBeforeIt) {
    ASSERT_NE(app->OpenDocumentFile("unused.txt"), nullptr);
    auto* view = dynamic_cast<RoutingView*>(main->MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    struct Case {
        UINT id;
        int enabled;
        bool asksTheView;
    } cases[] = {
        {kMainOnly, TRUE, false},   {kAppOnly, TRUE, false},
        {kMainAndApp, TRUE, false}, {kViewDeclines, TRUE, true}, // the view and its document only
        {kNobody, FALSE, true},
    };
    for (const auto& c : cases) {
        // All cases share one view, so the count has to start from zero for each. Only "asked or
        // not" is compared below, so the number of queries may change freely.
        view->handlerQueries = 0;
        RecordingCmdUI ui;
        ui.m_nID = c.id;
        // None of these ids has an update handler, hence FALSE in each case, even where the
        // command ends up enabled.
        EXPECT_FALSE(ui.DoUpdate(main, TRUE)) << c.id;
        EXPECT_EQ(ui.enabled, c.enabled) << c.id;
        EXPECT_EQ(view->handlerQueries > 0, c.asksTheView) << c.id;
    }
    EXPECT_TRUE(handled.empty()) << "asking runs no handler";
}

TEST_F(RoutingTest, ClosingTheOnlyFrameOfADocumentClosesTheDocument) {
    ASSERT_NE(app->OpenDocumentFile("unused.txt"), nullptr);
    ASSERT_EQ(docTemplate->GetDocuments().size(), 1u);
    CMDIChildWnd* child = main->MDIGetActive();
    ASSERT_NE(child, nullptr);
    // The frame may be gone once this returns, so child is not used again.
    child->SendMessage(WM_CLOSE);
    EXPECT_TRUE(docTemplate->GetDocuments().empty());
    // With the child closed the route must start at the main frame; "view" here would mean that
    // the closed view was still being asked.
    EXPECT_EQ(Route(kAll), "main");
}

// ---- Ranges, table order, base maps, notifications, registered messages ----

constexpr UINT kKeypadFirst = 28476;
// Both ends belong to the range, which makes twelve ids.
constexpr UINT kKeypadLast = 28487;
// The number is handed out at run time, so this cannot be constexpr, nor can a test expect a fixed
// value.
const UINT registeredPing = RegisterWindowMessage("Veltrim.Test.Ping");

// Command 100 is listed only here, while 101 is listed here and in the derived map. Together they
// show both the fall back to the base map and the derived entry winning.
class MapBase : public CWnd {
protected:
    void OnBaseCommand() { handled.push_back("base 100"); }
    void OnBaseOverridden() { handled.push_back("base 101"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MapBase, CWnd)
ON_COMMAND(100, OnBaseCommand)
ON_COMMAND(101, OnBaseOverridden)
END_MESSAGE_MAP()

class MapWindow : public MapBase {
public:
    std::vector<UINT> keys;
    std::vector<UINT> updated;
    // Pairs of sender id and notification code.
    std::vector<std::pair<UINT, UINT>> notified;
    LPARAM pinged = 0;

protected:
    void OnKey(UINT id) { keys.push_back(id); }
    // kKeypadFirst has an entry of its own and also lies in the range listed after it. The table
    // is searched from the top, so this handler takes the id and OnKey never sees it.
    void OnFirstKeyOnly() { handled.push_back("first key entry"); }
    void OnOverridden() { handled.push_back("derived 101"); }
    // Enables or disables nothing, so a menu command in the range still goes on to OnKey after
    // this has noted its id.
    void OnUpdateKey(CCmdUI* ui) { updated.push_back(ui->m_nID); }
    // What is written through result becomes the answer of SendMessage for WM_NOTIFY, 7 in the
    // test.
    void OnSpin(NMHDR* header, LRESULT* result) {
        notified.emplace_back(UINT(header->idFrom), header->code);
        *result = 7;
    }
    void OnAnyTab(UINT id, NMHDR* header, LRESULT*) { notified.emplace_back(id, header->code); }
    // The return value goes back to the sender unchanged.
    LRESULT OnPing(WPARAM, LPARAM lParam) {
        pinged = lParam;
        return 42;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MapWindow, MapBase)
ON_COMMAND(kKeypadFirst, OnFirstKeyOnly)
ON_COMMAND_RANGE(kKeypadFirst, kKeypadLast, OnKey)
ON_UPDATE_COMMAND_UI_RANGE(kKeypadFirst, kKeypadLast, OnUpdateKey)
ON_COMMAND(101, OnOverridden)
ON_NOTIFY(UDN_DELTAPOS, 27786, OnSpin)
ON_NOTIFY_RANGE(TCN_SELCHANGE, 500, 510, OnAnyTab)
ON_REGISTERED_MESSAGE(registeredPing, OnPing)
END_MESSAGE_MAP()

class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        handled.clear();
        ASSERT_TRUE(window.CreateEx(0, "MapWindow", "map", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    }
    MapWindow window;
};

TEST_F(MapTest, EntriesAreSearchedInTableOrderThenInTheBaseMap) {
    window.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(kKeypadFirst), 0), 0);
    EXPECT_EQ(handled, std::vector<std::string>{"first key entry"});
    EXPECT_TRUE(window.keys.empty());

    handled.clear();
    // A sender learns whether the command was taken: 1 handled, 0 not.
    EXPECT_EQ(window.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(101), 0), 0), 1);
    // The derived map has no entry for 100, so the search goes on to MapBase. For 101 it stopped
    // in the derived map, and "base 101" never appears in the log.
    EXPECT_EQ(window.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(100), 0), 0), 1);
    EXPECT_EQ(window.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(31999), 0), 0), 0);
    EXPECT_EQ(handled, (std::vector<std::string>{"derived 101", "base 100"}));
}

TEST_F(MapTest, ARangeHandlerGetsTheCommandIdAndStopsAtItsEnds) {
    // The probes are 28477, 28487, 28488 and 28475: two inside the range and one just past each
    // end. 28476 itself is left out because its single entry would take it.
    for (UINT id : {kKeypadFirst + 1, kKeypadLast, kKeypadLast + 1, kKeypadFirst - 1})
        window.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    EXPECT_EQ(window.keys, (std::vector<UINT>{kKeypadFirst + 1, kKeypadLast}));
    // A command from a menu (no control) is first checked against its update handler.
    EXPECT_EQ(window.updated, (std::vector<UINT>{kKeypadFirst + 1, kKeypadLast}));

    window.updated.clear();
    RecordingCmdUI ui;
    ui.m_nID = kKeypadFirst + 3;
    EXPECT_TRUE(ui.DoUpdate(&window, TRUE));
    EXPECT_EQ(window.updated, std::vector<UINT>{kKeypadFirst + 3});
}

// The answers a map gave are kept; asking far more keys than are kept in front, twice over and
// interleaved, each map still answers for itself, each code and id apart.
TEST_F(MapTest, KeptAnswersStayThoseOfTheirMapIdAndCode) {
    // Needs no window: only its map is read.
    MapBase base;
    // The call goes through the base class, where the method can be reached from outside; being
    // virtual, it still returns each object's own table, as the check below confirms.
    const MessageMap* derivedMap = static_cast<const CCmdTarget&>(window).GetMessageMap();
    const MessageMap* baseMap = static_cast<const CCmdTarget&>(base).GetMessageMap();
    ASSERT_NE(derivedMap, baseMap);
    const auto keypad = [](UINT id) { return id >= kKeypadFirst && id <= kKeypadLast; };
    std::vector<std::string> wrong;
    for (int round = 0; round < 2; ++round)
        for (UINT id = 0; id < 30000; ++id)
            for (const MessageMap* map : {derivedMap, baseMap})
                for (int code : {int(CN_COMMAND), int(CN_UPDATE_COMMAND_UI)}) {
                    // The derived map must also answer for 100, which only its base lists. The
                    // keypad ids have both a command range and an update range, so 28480 is true
                    // for both codes in the derived map and false for both in the base map; 100
                    // with the update code is false in both.
                    const bool own = id == 100 || id == 101;
                    const bool expected = map == derivedMap ? (code == int(CN_COMMAND) && own) || keypad(id)
                                                            : code == int(CN_COMMAND) && own;
                    if (HasCommandEntry(map, id, code) != expected)
                        wrong.push_back(std::string(map == derivedMap ? "derived " : "base ") +
                                        std::to_string(id) + " code " + std::to_string(code));
                }
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first " << wrong.front();
}

TEST_F(MapTest, NotificationsReachTheirHandlerWithTheSenderAndItsResult) {
    NMUPDOWN spin;
    spin.hdr.idFrom = 27786;
    spin.hdr.code = UDN_DELTAPOS;
    EXPECT_EQ(window.SendMessage(WM_NOTIFY, 27786, reinterpret_cast<LPARAM>(&spin)), 7);
    NMHDR tab;
    tab.idFrom = 505;
    tab.code = TCN_SELCHANGE;
    window.SendMessage(WM_NOTIFY, 505, reinterpret_cast<LPARAM>(&tab));
    // One past the last id of the range 500 to 510. The answer stays 0 and no third pair is added
    // to notified.
    tab.idFrom = 511; // outside the range: nobody
    EXPECT_EQ(window.SendMessage(WM_NOTIFY, 511, reinterpret_cast<LPARAM>(&tab)), 0);
    const std::vector<std::pair<UINT, UINT>> expected{{27786u, UDN_DELTAPOS}, {505u, TCN_SELCHANGE}};
    EXPECT_EQ(window.notified, expected);
}

TEST_F(MapTest, RegisteredMessagesShareANumberByNameAndReachTheirHandler) {
    // Registered messages are numbered from 0xC000 up, clear of the window and application message
    // ranges.
    EXPECT_GE(registeredPing, 0xC000u);
    // Names are compared without regard to case, so both spellings share one number; an empty name
    // registers nothing and gives 0.
    EXPECT_EQ(RegisterWindowMessage("veltrim.test.PING"), registeredPing);
    EXPECT_NE(RegisterWindowMessage("Veltrim.Test.Other"), registeredPing);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(window.SendMessage(registeredPing, 0, 99), 42);
    EXPECT_EQ(window.pinged, 99);
}

// ---- Runtime classes ----

class Shape : public CObject {
    // Gives run-time type information but no creation by class, which is why CreateObject on Shape
    // returns null further down; Circle's DYNCREATE adds it.
    DECLARE_DYNAMIC(Shape)
};
IMPLEMENT_DYNAMIC(Shape, CObject)

class Circle : public Shape {
    DECLARE_DYNCREATE(Circle)
};
IMPLEMENT_DYNCREATE(Circle, Shape)

TEST(RuntimeClassTest, KnowsItsAncestorsAndCreatesDynamicClassesByClassOrName) {
    Circle circle;
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(Shape)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_STREQ(circle.GetRuntimeClass()->m_lpszClassName, "Circle");

    // CreateObject hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(Circle)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(Circle));
    std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("Circle"));
    EXPECT_NE(byName, nullptr);
    EXPECT_EQ(RUNTIME_CLASS(Shape)->CreateObject(), nullptr); // not dynamically creatable
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(Shape, made.get()), made.get());
    EXPECT_EQ(DYNAMIC_DOWNCAST(CWnd, made.get()), nullptr);
}

// ---- Control events ----

class EventForm : public CWnd {
public:
    std::vector<std::string> events;
    // The event map names this method, but the call is virtual, so an override in a derived form
    // runs without an event map of its own.
    virtual void OnKnobChanged() { events.push_back("knob changed"); }

protected:
    void OnPressed(short button, short shift, long x, long y) {
        CString text;
        text.Format("pressed %d %d %ld,%ld", button, shift, x, y);
        events.push_back(text);
    }
    // The argument points at the sender's own variable, so a handler can change the key: the test
    // passes 38 and finds 0 afterwards.
    void OnKey(short* keyCode, short) {
        CString text;
        text.Format("key %d", *keyCode);
        events.push_back(text);
        *keyCode = 0; // swallowed
    }
    void OnText(const char* text) { events.push_back(std::string("text ") + text); }
    DECLARE_EVENTSINK_MAP()
};
// Entries are found by control id and event number. The VTS list must match the handler's
// parameters in order and type, as VTS_I2 VTS_I2 VTS_I4 VTS_I4 does for short, short, long, long.
BEGIN_EVENTSINK_MAP(EventForm, CWnd)
ON_EVENT(EventForm, 27784, 4, OnKnobChanged, VTS_NONE)
ON_EVENT(EventForm, 27784, 9, OnPressed, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(EventForm, 27784, 14, OnKey, VTS_PI2 VTS_I2)
ON_EVENT(EventForm, 28724, 2, OnText, VTS_BSTR)
END_EVENTSINK_MAP()

class DerivedForm : public EventForm {
public:
    void OnKnobChanged() override { events.push_back("derived knob changed"); }
};

TEST(ControlEventTest, EventsReachTheirHandlerWithConvertedArgumentsAndVirtualOverrides) {
    DerivedForm form;
    ASSERT_TRUE(form.CreateEx(0, "Form", "", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    // Declared after the form, so they are destroyed before their parent.
    CWnd knob, caption;
    // The id given here, 27784, is what ties the control to its entries in the parent's event map.
    ASSERT_TRUE(knob.Create("Knob", "", WS_CHILD, CRect(0, 0, 10, 10), &form, 27784));
    ASSERT_TRUE(caption.Create("Edit", "", WS_CHILD, CRect(0, 0, 10, 10), &form, 28724));

    EXPECT_TRUE(knob.FireControlEvent(4, {}));
    // The third argument is a double while the handler takes a long: 17.0 must arrive as 17.
    EXPECT_TRUE(knob.FireControlEvent(9, {1LL, 4LL, 17.0, 23LL}));
    short key = 38;
    EXPECT_TRUE(knob.FireControlEvent(14, {static_cast<void*>(&key), 0LL}));
    EXPECT_TRUE(caption.FireControlEvent(2, {std::string("NOAA")}));
    // No entry has event number 99, so the call reports FALSE and adds nothing to events.
    EXPECT_FALSE(knob.FireControlEvent(99, {}));
    const std::vector<std::string> expected{"derived knob changed", "pressed 1 4 17,23", "key 38",
                                            "text NOAA"};
    EXPECT_EQ(form.events, expected);
    EXPECT_EQ(key, 0);
}

} // namespace
