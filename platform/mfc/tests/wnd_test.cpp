// Windows: timers, messages from other threads, the modal-wait pump and the quit, destruction
// order, keyboard input through PreTranslateMessage and the message map, default processing.
#include "ui_environment.h"

#include "mfc/controls.h"
#include "mfc/list_ctrl.h"
#include "mfc/wnd.h"
#include "mfc/wnd_internal.h"
#include "testing/ui/queued_input.h"
#include "win/clock.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// WM_APP and up belongs to the application, clear of system and control messages.
constexpr UINT kPosted = WM_APP + 5;

class TimerWindow : public CWnd {
public:
    std::vector<UINT_PTR> fired;
    // Zero kills none, as the tests use only nonzero timer ids.
    UINT_PTR killOnFire = 0;

protected:
    void OnTimer(UINT_PTR id) {
        // Recorded before the kill, so the tick that stops a timer still counts; that is why the
        // kill test expects exactly one.
        fired.push_back(id);
        if (id == killOnFire) KillTimer(id);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TimerWindow, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

std::size_t CountOf(const std::vector<UINT_PTR>& fired, UINT_PTR id) {
    return std::size_t(std::count(fired.begin(), fired.end(), id));
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running on a window that does not exist.
        ASSERT_TRUE(window.CreateEx(0, "Timers", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    }
    TimerWindow window;
};

TEST_F(TimerTest, SettingARunningTimerAgainRearmsItWithTheNewPeriod) {
    // Ten minutes, so the two ticks awaited below can only come from the 20 ms period that
    // replaces it.
    EXPECT_EQ(window.SetTimer(1, 600000), 1u);
    EXPECT_EQ(window.SetTimer(1, 20), 1u);
    EXPECT_TRUE(RunUntil([&] { return CountOf(window.fired, 1) >= 2; }));
}

TEST_F(TimerTest, KillTimerSaysWhetherTheTimerWasRunning) {
    window.SetTimer(4, 600000);
    EXPECT_TRUE(window.KillTimer(4));
    EXPECT_FALSE(window.KillTimer(4));
    EXPECT_FALSE(window.KillTimer(5)); // never set
}

TEST_F(TimerTest, AKilledTimerFiresNoMoreWhileOthersGoOn) {
    window.killOnFire = 2;
    window.SetTimer(2, 10);
    window.SetTimer(3, 15);
    // Five ticks at 15 ms take about 75 ms, time for some seven ticks of the 10 ms timer 2 had it
    // not been killed.
    EXPECT_TRUE(RunUntil([&] { return CountOf(window.fired, 3) >= 5; }));
    EXPECT_EQ(CountOf(window.fired, 2), 1u);
    // Its own handler killed it already, so there is nothing left to kill, while timer 3 is still
    // running.
    EXPECT_FALSE(window.KillTimer(2));
    EXPECT_TRUE(window.KillTimer(3));
}

TEST_F(TimerTest, ATimerOfADestroyedWindowNeverFires) {
    TimerWindow other;
    ASSERT_TRUE(other.CreateEx(0, "Timers", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    other.SetTimer(9, 10);
    other.DestroyWindow();
    // Serves as the clock: four ticks at 15 ms cover several periods of the destroyed window's 10
    // ms timer, so an empty list means it was stopped and not merely late.
    window.SetTimer(1, 15);
    EXPECT_TRUE(RunUntil([&] { return CountOf(window.fired, 1) >= 4; }));
    EXPECT_TRUE(other.fired.empty());
    EXPECT_FALSE(other.KillTimer(9));
}

TEST_F(TimerTest, ATimerProcedureIsCalledInsteadOfTheMap) {
    static std::atomic<int> calls{0};
    static HWND caller = 0;
    // Statics keep their values when the test is repeated in one process, so the count starts over
    // here.
    calls = 0;
    // Only a lambda without captures converts to a plain function pointer, so it reports through
    // the statics above.
    window.SetTimer(6, 10, [](HWND hwnd, UINT message, UINT_PTR id, DWORD) {
        if (message == WM_TIMER && id == 6) caller = hwnd, ++calls;
    });
    EXPECT_TRUE(RunUntil([&] { return calls >= 1; }));
    EXPECT_EQ(caller, window.m_hWnd);
    // The timer procedure took the ticks, so none reached OnTimer.
    EXPECT_TRUE(window.fired.empty());
}

// A window whose first tick waits as a radio command does: it re-arms its timer, then serves
// the program's events until `done` answers true.
class WaitingTimerWindow : public CWnd {
public:
    std::function<bool()> done;
    int ticks = 0;
    // How many OnTimer calls are on the stack now; deepest keeps the highest value, and 1 means
    // the handler was never entered again.
    int depth = 0;
    int deepest = 0;

protected:
    void OnTimer(UINT_PTR id) {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        // Only the first tick waits. Later ones just count, which shows that the timer runs on
        // after the wait.
        if (ticks == 1) {
            KillTimer(id);
            // Armed again before the wait, so the timer falls due while this handler is still on
            // the stack. That is the situation in which a second entry could happen.
            SetTimer(id, 10);
            const DWORD start = GetTickCount();
            // The unsigned difference stays right when the tick count wraps past zero, and the
            // 5000 ms limit ends the loop even if `done` never answers true.
            while (!done() && GetTickCount() - start < 5000) {
                // FALSE means the program is quitting, so the wait is given up.
                if (!PumpWaitingMessages()) break;
                MSG msg;
                // Only a result above zero brings a message to dispatch; msg is not used
                // otherwise.
                if (GetMessage(&msg, 0, 0, 0, 10) > 0) DispatchMessage(&msg);
            }
        }
        --depth;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(WaitingTimerWindow, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(TimerTest, AHandlerThatWaitsIsNotReenteredByItsOwnTimersWhileOtherWindowsTimersGoOn) {
    WaitingTimerWindow waiting;
    ASSERT_TRUE(waiting.CreateEx(0, "Waiting", "", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    TimerWindow inside;
    ASSERT_TRUE(inside.CreateEx(0, "Inside", "", WS_CHILD, CRect(0, 0, 10, 10), &waiting, 0));
    std::size_t insideBefore = 0, insideAfter = 0, othersBefore = 0;
    bool started = false;
    // Called only from the loop in the first tick. The first call records how often both other
    // windows have ticked so far, and each call updates insideAfter, so that it ends up holding
    // the count at the end of the wait.
    waiting.done = [&] {
        if (!started) insideBefore = inside.fired.size(), othersBefore = window.fired.size();
        started = true;
        insideAfter = inside.fired.size();
        return window.fired.size() >= othersBefore + 6; // well past several periods of every timer
    };
    inside.SetTimer(2, 10);
    window.SetTimer(1, 10);
    waiting.SetTimer(1, 10);
    // Three ticks are the one that waits and two after it, so the wait is over when the checks
    // below read their counts.
    ASSERT_TRUE(RunUntil([&] { return waiting.ticks >= 3; }));
    EXPECT_EQ(waiting.deepest, 1) << "the waiting handler was entered again";
    EXPECT_GE(window.fired.size(), othersBefore + 6) << "another window's timer runs during the wait";
    EXPECT_EQ(insideAfter, insideBefore) << "a window inside the waiting one waits too";
    // The timer was held back, not lost: three more ticks must arrive once the handler has
    // returned.
    EXPECT_TRUE(RunUntil([&] { return inside.fired.size() >= insideAfter + 3; })) << "and goes on after it";
}

// ---- Messages across threads and the modal-wait pump ----

class Receiver : public CWnd {
public:
    struct Received {
        std::thread::id thread;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Received> received;

protected:
    LRESULT OnPosted(WPARAM wParam, LPARAM lParam) {
        received.push_back({std::this_thread::get_id(), wParam, lParam});
        // The sum proves to a sender that the answer came from this handler: 40 and 2 give 42.
        return LRESULT(wParam + LPARAM(lParam));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Receiver, CWnd)
ON_MESSAGE(kPosted, OnPosted)
END_MESSAGE_MAP()

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(receiver.CreateEx(0, "Receiver", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    }
    // The quit request is not held in the fixture and would outlast the test, making the next
    // modal wait report a quit.
    void TearDown() override { mfc_internal::ClearQuit(); }
    Receiver receiver;
};

TEST_F(MessageTest, ASendFromAnotherThreadIsAnsweredByTheWindowsThread) {
    const HWND hwnd = receiver.m_hWnd;
    // Written by the sender's thread and read here, hence atomic.
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> done{false};
    std::thread sender([&] {
        // Blocks until the window's thread has run the handler, so that thread must serve events
        // first. Joining before RunUntil would leave each thread waiting for the other.
        answer = ::SendMessage(hwnd, kPosted, 40, 2);
        done = true;
    });
    // The sender sets done after answer, so once it is seen the result is complete and the join is
    // short.
    EXPECT_TRUE(RunUntil([&] { return done.load(); }));
    sender.join();
    EXPECT_EQ(answer, 42);
    ASSERT_EQ(receiver.received.size(), 1u);
    EXPECT_EQ(receiver.received[0].thread, std::this_thread::get_id());
}

TEST_F(MessageTest, AModalWaitDispatchesQueuedMessagesAndReportsTheQuitWithoutSwallowingIt) {
    receiver.PostMessage(kPosted, 1, 0);
    receiver.PostMessage(WM_KEYDOWN, VK_SPACE, 0); // input waits out a modal wait
    EXPECT_TRUE(PumpWaitingMessages());
    ASSERT_EQ(receiver.received.size(), 1u);

    PostQuitMessage(3);
    receiver.PostMessage(kPosted, 2, 0);
    EXPECT_FALSE(PumpWaitingMessages());
    EXPECT_FALSE(PumpWaitingMessages()); // asked again: still quitting
    EXPECT_EQ(AfxGetQuitCode(), 3);

    // The main loop sees the quit too and does not start.
    CWinApp app("Quitting");
    // Run returns the code given to PostQuitMessage at once, as the quit is still pending.
    EXPECT_EQ(app.Run(), 3);
}

TEST_F(MessageTest, PostingToADestroyedWindowFailsAndSendingAnswersZero) {
    // Kept aside so that the old handle can still be tried after the window is gone.
    const HWND hwnd = receiver.m_hWnd;
    receiver.DestroyWindow();
    EXPECT_FALSE(::PostMessage(hwnd, kPosted, 1, 1));
    EXPECT_EQ(::SendMessage(hwnd, kPosted, 1, 1), 0);
    // The same send through the object rather than the old handle; it must answer 0 as well.
    EXPECT_EQ(receiver.SendMessage(kPosted, 1, 1), 0);
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
}

// ---- Destruction order ----

std::vector<std::string> lifeEvents;

// Instances must come from new, because PostNcDestroy deletes the object. The destroy and gone
// entries mark the first and the last notice a window gets.
class LoggedWindow : public CWnd {
public:
    explicit LoggedWindow(std::string name) : name_(std::move(name)) {}

protected:
    void OnDestroy() {
        lifeEvents.push_back(name_ + " destroy");
        CWnd::OnDestroy();
    }
    void PostNcDestroy() override {
        lifeEvents.push_back(name_ + " gone");
        // Must stay last, since name_ goes with the object.
        delete this;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::string name_;
};
BEGIN_MESSAGE_MAP(LoggedWindow, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(WindowLifeTest, DestroyingAParentDestroysItsChildrenInTheWindowsOrder) {
    // The log is shared by the whole file, so earlier entries must go first.
    lifeEvents.clear();
    auto* parent = new LoggedWindow("parent");
    ASSERT_TRUE(parent->CreateEx(0, "Parent", "", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    auto* child = new LoggedWindow("child");
    ASSERT_TRUE(child->Create("Child", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), parent, 7));
    EXPECT_EQ(parent->GetDlgItem(7), child);
    EXPECT_EQ(child->GetParent(), parent);
    // Read before the destroy, because both objects delete themselves and their pointers dangle
    // afterwards.
    const HWND childHandle = child->m_hWnd;
    parent->DestroyWindow();
    // The destroy notice runs from the parent down to the child, the final cleanup from the child
    // up to the parent. A parent's OnDestroy can therefore still use its children, while its
    // PostNcDestroy cannot.
    const std::vector<std::string> expected{"parent destroy", "child destroy", "child gone", "parent gone"};
    EXPECT_EQ(lifeEvents, expected);
    EXPECT_FALSE(IsWindow(childHandle));
    ProcessPendingEvents();
}

TEST(WindowLifeTest, AWindowWithoutAWindowAnswersHarmlessly) {
    // Never created, so it has no handle. Each call must come back with an empty, zero or FALSE
    // result instead of reaching for a widget.
    CEdit absent;
    absent.SetWindowText("ignored");
    EXPECT_EQ(absent.GetWindowText(), "");
    EXPECT_EQ(absent.GetDlgCtrlID(), 0);
    EXPECT_FALSE(absent.ShowWindow(SW_SHOW));
    EXPECT_EQ(absent.SetTimer(1, 10), 0u);
    EXPECT_FALSE(absent.KillTimer(1));
    EXPECT_EQ(absent.SendMessage(WM_GETTEXTLENGTH), 0);
    EXPECT_FALSE(absent.PostMessage(kPosted));
    EXPECT_EQ(absent.GetParent(), nullptr);
    // Returns nothing to check; the test passes if the call comes back.
    absent.SetSel(0, -1);
}

// A window's children as the operator's windows change them: the list a window keeps between
// changes follows each kind of change of the widget tree, in the widgets' order.
TEST(WindowLifeTest, TheChildrenFollowEveryChangeOfTheWidgetTree) {
    CWnd parent, other;
    ASSERT_TRUE(parent.CreateEx(0, "Parent", "", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(other.CreateEx(0, "Other", "", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    CWnd first, second, third, inner;
    ASSERT_TRUE(first.Create("Child", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 1));
    ASSERT_TRUE(second.Create("Child", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 2));
    // A plain widget between a parent and its child window (a layout's box) hides nothing.
    auto* box = new QWidget(parent.GetWidget());
    // Control ids in the order GetChildren lists them, so one comparison checks both membership
    // and order.
    const auto ids = [&parent] {
        std::vector<int> found;
        for (CWnd* child : parent.GetChildren())
            found.push_back(child->GetDlgCtrlID());
        return found;
    };
    // One change to the tree with the ids expected right after it; the text names the step in a
    // failure message.
    struct Step {
        const char* change;
        std::function<void()> make;
        std::vector<int> children;
    };
    // The steps build on each other, so each expected list holds only in this order. Raising moves
    // a widget to the end of its parent's children: {1, 2, 3} becomes {2, 3, 1}, and taking 2 away
    // leaves {3, 1}.
    const Step steps[] = {
        {"a child made",
         [&] { third.Create("Child", "", WS_CHILD, CRect(0, 0, 10, 10), &parent, 3); },
         {1, 2, 3}},
        {"the first raised above the others", [&] { first.GetWidget()->raise(); }, {2, 3, 1}},
        {"a child moved to another window", [&] { second.SetParent(&other); }, {3, 1}},
        {"a child made inside a plain widget",
         [&] {
             // Made under first, then moved into the box through Qt alone, so only the widget tree
             // tells of the move. The box was made after second and before third; with first
             // raised and second gone the order is box, 3, 1, so its child 4 comes first: {4, 3,
             // 1}.
             inner.Create("Child", "", WS_CHILD, CRect(0, 0, 10, 10), &first, 4),
                 inner.GetWidget()->setParent(box);
         },
         {4, 3, 1}},
        {"the plain widget deleted with its child window", [&] { delete box; }, {3, 1}},
        {"a child destroyed", [&] { third.DestroyWindow(); }, {1}},
        {"a child made a window of its own", [&] { first.GetWidget()->setWindowFlags(Qt::Window); }, {}},
    };
    EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
    for (const Step& step : steps) {
        // Asking before the change makes the window build its list, which the step must then
        // outdate. Without this, a list built fresh after the change would pass even if changes
        // went unnoticed.
        EXPECT_EQ(ids(), ids()) << "asked twice before " << step.change;
        step.make();
        EXPECT_EQ(ids(), step.children) << "after " << step.change;
    }
    // By now first is a window of its own and second belongs to other, so destroying parent alone
    // would not reach them.
    first.DestroyWindow();
    second.DestroyWindow();
    other.DestroyWindow();
    parent.DestroyWindow();
    ProcessPendingEvents();
}

// ---- Keyboard input ----

constexpr UINT kInputMessage = WM_APP + 9;

class KeyWindow : public CWnd {
public:
    // One log for all three stages, so their order can be compared as well.
    std::vector<std::string> seen;
    bool swallow = false;

    // TRUE marks the message as handled: neither the key-down handler nor the character follows.
    // Other messages pass through unlogged.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN) {
            CString text;
            // The cast matches %u, since wParam can be wider than an unsigned int and a variadic
            // call does not convert it.
            text.Format("pre %u", UINT(msg->wParam));
            seen.push_back(text);
            return swallow ? TRUE : FALSE;
        }
        return FALSE;
    }

protected:
    void OnKeyDown(UINT key, UINT, UINT) {
        CString text;
        text.Format("keydown %u", key);
        seen.push_back(text);
    }
    void OnChar(UINT character, UINT, UINT) {
        CString text;
        text.Format("char %c", char(character));
        seen.push_back(text);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(KeyWindow, CWnd)
ON_WM_KEYDOWN()
ON_WM_CHAR()
END_MESSAGE_MAP()

TEST(KeyboardTest, AKeyPassesPreTranslateThenArrivesAsKeyDownAndChar) {
    CWinApp app("Keys");
    KeyWindow window;
    ASSERT_TRUE(window.CreateEx(0, "Keys", "", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    window.ShowWindow(SW_SHOW);
    window.SetFocus();
    // Focus may arrive only through the event loop, so it is awaited before a key is sent.
    ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == window.GetWidget(); }));

    QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
    // sendEvent delivers before it returns, so the log is complete on the next line. The key code
    // is that of the capital letter, 71 for G, while the character comes from the event's text, a
    // small g.
    QCoreApplication::sendEvent(window.GetWidget(), &press);
    EXPECT_EQ(window.seen, (std::vector<std::string>{"pre 71", "keydown 71", "char g"}));

    window.seen.clear();
    window.swallow = true;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, QStringLiteral("h"));
    QCoreApplication::sendEvent(window.GetWidget(), &again);
    // Swallowed at the first stage, the key leaves only the entry for 72, the code of H.
    EXPECT_EQ(window.seen, std::vector<std::string>{"pre 72"});
}

TEST(DefaultProcessingTest, CharactersSentToAnEditAreTypedIntoIt) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "Parent", "", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &parent, 28031));
    for (char c : std::string("146.52"))
        edit.SendMessage(WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    EXPECT_EQ(edit.GetWindowText(), "146.52");
    // VK_BACK is 8, the backspace character, so it removes the final 2 instead of typing anything.
    edit.SendMessage(WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(edit.GetWindowText(), "146.5");
    EXPECT_EQ(edit.GetWindowTextLength(), 5);
    char buffer[4];
    // Four bytes hold three characters and the terminator. The text is cut to fit, and the result
    // counts the characters copied without the terminator.
    EXPECT_EQ(edit.GetWindowText(buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "146");
}

TEST(UnboundControl, AnswersHarmlesslyAndSaysSoWhenTraced) {
    CEdit unbound; // a control a template lacked
    struct Case {
        const char* variable;
        bool traced;
    };
#ifdef NDEBUG
    // With the variable unset, tracing follows the build: off where NDEBUG is defined, on
    // otherwise. Setting it to 1 turns tracing on in both.
    const bool debug = false;
#else
    const bool debug = true;
#endif
    for (const Case& c : {Case{"1", true}, Case{nullptr, debug}}) {
        if (c.variable)
            qputenv("VELTRIM_TRACE_UNBOUND", c.variable);
        else
            qunsetenv("VELTRIM_TRACE_UNBOUND");
        // Captured afresh for each case, so the first case's trace cannot satisfy the second.
        testing::internal::CaptureStderr();
        unbound.SetWindowText("145.500");
        EXPECT_EQ(unbound.GetWindowText(), "");
        EXPECT_FALSE(unbound.ShowWindow(SW_SHOW));
        const std::string said = testing::internal::GetCapturedStderr();
        // Compares presence with expectation, so a trace that should be absent fails just as a
        // missing one does.
        EXPECT_EQ(said.find("CWnd::SetWindowText on an unbound CEdit") != std::string::npos, c.traced)
            << said;
        EXPECT_EQ(said.find("CWnd::ShowWindow on an unbound CEdit") != std::string::npos, c.traced) << said;
    }
    // The environment belongs to the whole process, so later tests must not inherit the setting.
    qunsetenv("VELTRIM_TRACE_UNBOUND");
}

// A window that answers the context menu request itself.
class MenuWindow : public CWnd {
public:
    std::vector<std::pair<HWND, CPoint>> requests;

protected:
    void OnContextMenu(CWnd* window, CPoint point) {
        // A request naming no window is recorded with handle 0 instead of being read through a
        // null pointer.
        requests.push_back({window ? window->m_hWnd : 0, point});
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MenuWindow, CWnd)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

// A right click in a child that leaves it to its parents reaches them naming the window it was
// made in, as the window system's default processing passes it on; so do the menu key and
// Shift+F10, naming the focus window.
TEST(ContextMenuTest, ARequestTheClickedChildLeavesReachesItsParentNamingTheChild) {
    // The only window here with a context menu handler. The pane, the inner child and the list
    // inside it have none, so their requests must climb to this one.
    MenuWindow top;
    ASSERT_TRUE(top.CreateEx(0, "Menus", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    CWnd pane;
    ASSERT_TRUE(pane.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 290, 190), &top, 1));
    CWnd inner;
    ASSERT_TRUE(inner.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 100, 100), &pane, 2));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(120, 10, 270, 170), &pane, 3));
    // Clicks on the rows land on the viewport, a widget inside the list, yet the request must name
    // the list's own handle.
    auto* scrolled = qobject_cast<QAbstractScrollArea*>(list.GetWidget());
    ASSERT_NE(scrolled, nullptr);

    struct Case {
        const char* where;
        QWidget* widget;
        HWND named;
    };
    for (const Case& c : {Case{"in the inner child", inner.GetWidget(), inner.m_hWnd},
                          Case{"in the pane around it", pane.GetWidget(), pane.m_hWnd},
                          Case{"on a list's blank rows", scrolled->viewport(), list.m_hWnd}}) {
        SCOPED_TRACE(c.where);
        top.requests.clear();
        // The point is relative to the clicked widget. In the pane (5, 5) lies outside the inner
        // child, which starts at (10, 10), so the pane itself is hit.
        QueueClick(c.widget, QPoint(5, 5), Qt::RightButton);
        ProcessPendingEvents();
        // Also catches a request delivered twice, for example once by the child and again by the
        // pane.
        ASSERT_EQ(top.requests.size(), 1u) << "one request, at the window that answers it";
        EXPECT_EQ(top.requests[0].first, c.named);
        // The handler gets screen coordinates, so the expected point is converted from the
        // widget's own.
        const QPoint global = c.widget->mapToGlobal(QPoint(5, 5));
        EXPECT_EQ(top.requests[0].second, CPoint(global.x(), global.y()));
    }

    inner.GetWidget()->setFocusPolicy(Qt::StrongFocus);
    inner.SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), &inner);
    // Two routes to one result: the first hands the widget a finished Qt request, the second
    // queues a key press that must be turned into one.
    const std::pair<const char*, std::function<void()>> keys[] = {
        {"the menu key, as Qt asks",
         [&] {
             QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0));
             QApplication::sendEvent(inner.GetWidget(), &request);
         }},
        {"Shift+F10", [&] { QueueKey(inner.GetWidget(), Qt::Key_F10, Qt::ShiftModifier); }},
    };
    for (const auto& [name, press] : keys) {
        SCOPED_TRACE(name);
        top.requests.clear();
        press();
        ProcessPendingEvents();
        ASSERT_EQ(top.requests.size(), 1u);
        EXPECT_EQ(top.requests[0].first, inner.m_hWnd) << "the focus window";
        // Windows' mark for a request made by keyboard, which has no mouse position.
        EXPECT_EQ(top.requests[0].second, CPoint(-1, -1));
    }
    // Takes the pane, the inner child and the list along while their objects still exist.
    top.DestroyWindow();
}

} // namespace
