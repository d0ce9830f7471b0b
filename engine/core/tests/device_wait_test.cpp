// The device wait: time-outs per connection kind, the window-mode loop (engine messages
// dispatched, input dropped, WM_SCAN_DEVICE_DONE, quit, time-out on virtual time), event mode,
// and the two dialogs.
#include "device_test_fixture.h"

#include "core/device_wait.h"
#include "core/dispatcher.h"
#include "core/driver_step.h"
#include "core/engine_messages.h"
#include "core/modem_link.h"
#include "core/notify.h"
#include "engine/event_handles.h"
#include "testing/message_sink.h"
#include "testing/virtual_clock_fixture.h"
#include "win/dialogs.h"
#include "win/messages.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// Packed record fields are read by value: the assertions would bind references to them.
template <typename T> T value_of(T value) {
    return value;
}

TEST(DeviceWaitTimeout, DependsOnTheConnectionKindAndTheLongWaitFlag) {
    struct expectation {
        BYTE kind;
        DWORD flags;
        DWORD ms;
        DWORD timeout;
    };
    // The kind sets the base time, and a nonzero ms replaces it. DEVICE_FLAG_LONG_WAIT then adds
    // 30000 to whichever applies: 25000 becomes 55000 for network dial-up, and an explicit 500
    // becomes 30500.
    const expectation table[] = {
        {CONNECT_LOCAL, 0, 0, 10000},
        {CONNECT_IEEE_488, 0, 0, 10000},
        {CONNECT_DIAL_UP, 0, 0, 15000},
        {CONNECT_NETWORK, 0, 0, 20000},
        {CONNECT_REMOTE_AGENT, 0, 0, 20000},
        {CONNECT_NET_REMOTE_AGENT, 0, 0, 20000},
        {CONNECT_NET_DIAL_UP, 0, 0, 25000},
        {CONNECT_NET_DIAL_UP, DEVICE_FLAG_LONG_WAIT, 0, 55000},
        {CONNECT_LOCAL, DEVICE_FLAG_LONG_WAIT, 0, 40000},
        {CONNECT_NETWORK, 0, 500, 500},
        {CONNECT_LOCAL, DEVICE_FLAG_LONG_WAIT, 500, 30500},
    };
    for (const expectation& entry : table)
        EXPECT_EQ(device_wait_timeout(entry.kind, entry.flags, entry.ms), entry.timeout)
            << int(entry.kind) << " " << entry.flags << " " << entry.ms;
}

class DeviceWaitTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The hooks stand in for the dialogs and the wait cursor and record each call, so no real
        // window opens during a test. They capture this fixture, and the set they replace is kept
        // for TearDown to put back.
        device_wait_hooks hooks;
        hooks.dial_up = [this](HWND owner, WORD handle) {
            dial_up_owners_.push_back(owner);
            dial_up_devices_.push_back(handle);
            return dial_up_answer_;
        };
        hooks.diagnostics = [this](HWND, WORD handle) { diagnostics_devices_.push_back(handle); };
        hooks.wait_cursor = [this](HWND, bool waiting) { cursor_changes_.push_back(waiting); };
        previous_hooks_ = set_device_wait_hooks(hooks);
    }

    void TearDown() override {
        // Put back first, because the test's hooks point at this fixture, which is about to be
        // destroyed.
        set_device_wait_hooks(previous_hooks_);
        // Quiet mode belongs to the engine and not to a device, so a test that switched it on
        // would otherwise change the ones after it.
        engine_set_quiet_mode(0);
        // The message queue belongs to the thread and outlives the test. Anything left in it, a
        // posted quit included, would be seen by the next test's wait.
        MSG leftover;
        while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
        }
        DeviceTest::TearDown();
    }

    // An open device whose every command never ends by itself, its messages going to the sink.
    WORD OpenBusyDevice() {
        // Scripted before the command is dispatched, so that the command starts with no end of its
        // own. The wait must then be ended by a message, a loss, a close or the clock.
        scan_test_driver_script(DRV_VFO_WRITE, SCAN_OK, SCAN_TEST_NEVER);
        device record = Record();
        record.notify_window = sink_.Hwnd();
        const WORD handle = Open(record);
        // Tests rely on handle 1 when they use 2 as the number of some other device.
        EXPECT_EQ(handle, 1);
        scan_vfo_record vfo{};
        EXPECT_EQ(scan_api_dispatch(api_instruction{API_VFO_WRITE, handle, 0, &vfo}), SCAN_OK);
        // State 1 is a command in progress and 0 is idle. Without this check a wait could answer
        // DEVICE_WAIT_IDLE just because no command was running.
        EXPECT_EQ(value_of(Status(handle).driver_state), 1);
        return handle;
    }

    // Messages go to the window that the busy device notifies, so the wait sees them as it would
    // see the engine's own.
    void Post(UINT message, WPARAM wParam = 0) { PostMessage(sink_.Hwnd(), message, wParam, 0); }

    // TearDown closes the devices before the members are destroyed, so no device is left notifying
    // a window that is gone.
    MessageSink sink_;
    // Read each time the hook runs, so a test can change the answer between two waits.
    int dial_up_answer_ = IDOK;
    std::vector<HWND> dial_up_owners_;
    std::vector<WORD> dial_up_devices_;
    std::vector<WORD> diagnostics_devices_;
    std::vector<bool> cursor_changes_;
    device_wait_hooks previous_hooks_;
};

// A target whose messages move the virtual clock: the wait dispatches them, so a test makes
// time pass inside a wait without sleeping.
class ClockMover {
public:
    // The target keeps a reference to the clock, so the clock must be declared before the mover
    // and outlive it.
    explicit ClockMover(ScopedVirtualClock& clock)
        : hwnd_(RegisterMessageTarget([&clock](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
              // The milliseconds travel in wParam. The clock moves when the message is dispatched,
              // not when it is posted.
              clock.Advance(wParam);
              return 0;
          })) {}
    ~ClockMover() { DestroyMessageTarget(hwnd_); }
    // Posted and not sent, so that several steps queue up and each takes effect inside the wait.
    void Advance(DWORD ms) { PostMessage(hwnd_, WM_USER, ms, 0); }

private:
    HWND hwnd_;
};

TEST_F(DeviceWaitTest, EndsWhenThePortThreadFinishesTheCommand) {
    // The command ends by itself after the 5 scripted here. This test has no virtual clock, since
    // the port thread has to run its timer for real.
    scan_test_driver_script(DRV_VFO_WRITE, SCAN_OK, 5);
    const WORD handle = Open(Record());
    scan_vfo_record vfo{};
    ASSERT_EQ(scan_api_dispatch(api_instruction{API_VFO_WRITE, handle, 0, &vfo}), SCAN_OK);
    // No message is posted to end it: only the driver's timer on the port thread can, which
    // needs the engine's lock while the wait runs.
    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), DEVICE_WAIT_IDLE);
    EXPECT_EQ(value_of(Status(handle).driver_state), 0);
    EXPECT_TRUE(diagnostics_devices_.empty());
    // The wait cursor is switched on once and off once, so it does not stay on after the wait.
    EXPECT_EQ(cursor_changes_, (std::vector<bool>{true, false}));
}

TEST_F(DeviceWaitTest, DispatchesEngineMessagesDropsInputAndEndsOnItsOwnDone) {
    ScopedVirtualClock clock;
    const WORD handle = OpenBusyDevice();
    // The wait takes these in order. The key and the mouse button are dropped, the timer is
    // dispatched, the lost link is held back, and the "done" of device 2 is dispatched without
    // ending the wait. The "done" of this device ends it, which leaves the last timer untouched.
    Post(WM_KEYFIRST);
    Post(0x0201); // a mouse button
    Post(WM_TIMER);
    Post(WM_SCAN_LINK_LOST);
    Post(WM_SCAN_DEVICE_DONE, 2); // another device's
    Post(WM_SCAN_DEVICE_DONE, handle);
    Post(WM_TIMER); // after the end: left for the caller

    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), DEVICE_WAIT_IDLE);
    EXPECT_EQ(value_of(Status(handle).driver_state), 1) << "the message ended the wait, not the driver";
    // Three messages reached the window: the first timer and both "done" messages. The one that
    // ended the wait is dispatched as well, so the window still gets its notification.
    const std::vector<PostedMessage> seen = sink_.Messages();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, WM_TIMER);
    EXPECT_EQ(seen[1].message, UINT(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(seen[1].wParam, 2u);
    EXPECT_EQ(seen[2].message, UINT(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(seen[2].wParam, handle);
    // The loss was kept from the window while the wait ran, and is told after it, once.
    ASSERT_EQ(PendingMessageCount(), 2u);
    sink_.Pump();
    // The loss comes after the last timer although it was posted before it, because the wait puts
    // it back at the end of the queue once it has finished.
    const std::vector<PostedMessage> after = sink_.Messages();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[3].message, WM_TIMER);
    EXPECT_EQ(after[4].message, UINT(WM_SCAN_LINK_LOST));
}

// A port that fails under a command ends its wait at once, whatever the wait's time-out: no
// radio can answer, and the client is told of the loss once the wait has answered. So does a
// wait that starts on a port already gone, in window and in event mode alike.
TEST_F(DeviceWaitTest, ALostPortEndsTheWaitAtOnceAndItsLossIsToldAfterIt) {
    // Nothing moves this clock during the test, so none of the waits in window mode can end by a
    // time-out.
    ScopedVirtualClock clock;
    DialogRecorder recorder;
    const WORD handle = OpenBusyDevice();
    // Does what the port thread does on a loss: it sets the flag under the lock and then posts the
    // message. The flag stays set, so the later waits in this test find the port already gone.
    const auto lose_port = [handle, this] {
        EngineMutexLock lock(INFINITE);
        device_from_handle(handle)->Flags |= DEVICE_FLAG_CONNECTION_LOST;
        Post(WM_SCAN_LINK_LOST); // as the port thread tells it
    };
    // The wait dispatches this message itself, so the port is lost while the wait is running and
    // not before it. The handler refers to locals of the test, hence the DestroyMessageTarget
    // right after the wait.
    const HWND puller = RegisterMessageTarget([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        lose_port();
        return 0;
    });
    PostMessage(puller, WM_USER, 0, 0);
    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), SCAN_E_NO_PORT);
    DestroyMessageTarget(puller);
    EXPECT_EQ(CallsOf(DRV_STOP).size(), 1u) << "the command is given up, so no late done follows";
    EXPECT_TRUE(diagnostics_devices_.empty()) << "the loss explains itself";
    EXPECT_TRUE(recorder.MessageBeeps().empty());
    EXPECT_TRUE(sink_.Messages().empty()) << "not told inside the wait";
    sink_.Pump();
    EXPECT_EQ(sink_.Count(WM_SCAN_LINK_LOST), 1u);

    // The first wait stopped its command, so a new one is needed to make the device busy again.
    // This wait starts with the loss already flagged and must answer without waiting for a
    // message.
    scan_vfo_record vfo{};
    ASSERT_EQ(scan_api_dispatch(api_instruction{API_VFO_WRITE, handle, 0, &vfo}), SCAN_OK);
    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), SCAN_E_NO_PORT);

    // Nothing sets this event. The wait in event mode has to see the lost connection for itself
    // instead of sleeping until its time-out.
    Event event(false, false);
    const DWORD event_handle = event_handle_register(&event);
    {
        EngineMutexLock lock(INFINITE);
        device_from_handle(handle)->notify_event = event_handle;
    }
    ASSERT_EQ(scan_api_dispatch(api_instruction{API_VFO_WRITE, handle, 0, &vfo}), SCAN_OK);
    EXPECT_EQ(device_wait_idle(handle, 0, 0), SCAN_E_NO_PORT);
    event_handle_release(event_handle);
    // One stop for each of the three waits, whichever mode it ran in.
    EXPECT_EQ(CallsOf(DRV_STOP).size(), 3u);
}

TEST_F(DeviceWaitTest, TimesOutAfterTheKindsTimeAndShowsTheDiagnostics) {
    ScopedVirtualClock clock;
    DialogRecorder recorder;
    ClockMover mover(clock);
    const WORD handle = OpenBusyDevice();
    // The device waits 10000 ms. The first step leaves it 1 ms short and the second reaches the
    // limit exactly. If the wait ended early, the second message would still be pending, which the
    // count below rules out.
    mover.Advance(9999);
    mover.Advance(1);
    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), DEVICE_WAIT_TIMEOUT);
    EXPECT_EQ(PendingMessageCount(), 0u) << "it waited for the second step of the clock";
    EXPECT_EQ(diagnostics_devices_, std::vector<WORD>{handle});
    EXPECT_EQ(recorder.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK});

    // Without asking for it, and in quiet mode, nothing is shown.
    mover.Advance(10000);
    // No new command is dispatched, yet the wait finds the device busy and times out again: a
    // time-out leaves the command running, unlike a lost port, which stops it. Without the flag
    // the result is the same but nothing is shown.
    EXPECT_EQ(device_wait_idle(handle, 0, 0), DEVICE_WAIT_TIMEOUT);
    engine_set_quiet_mode(1);
    // The explicit 250 ms replaces the 10000 of the connection kind. This wait does ask for the
    // diagnostics, so it is quiet mode that holds back both the dialog and the beep.
    mover.Advance(250);
    EXPECT_EQ(device_wait_idle(handle, 250, DEVICE_WAIT_SHOW_DIAGNOSTICS), DEVICE_WAIT_TIMEOUT);
    EXPECT_EQ(diagnostics_devices_.size(), 1u);
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
}

TEST_F(DeviceWaitTest, AQuitEndsTheWaitAndStaysPendingForTheApplication) {
    ScopedVirtualClock clock;
    const WORD handle = OpenBusyDevice();
    PostQuitMessage(7);
    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), DEVICE_WAIT_QUIT);
    EXPECT_TRUE(diagnostics_devices_.empty()) << "nothing is shown to a quitting application";
    // The wait has to take the quit from the queue to notice it, and must post it again with the
    // same exit code. Otherwise the application's own loop would not learn that it should end.
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(DeviceWaitTest, ADeviceThatClosesEndsTheWaitWithItsStatusCopysError) {
    ScopedVirtualClock clock;
    const WORD handle = OpenBusyDevice();
    // The handler runs inside the wait, on the same thread. After it returns, the wait takes a
    // fresh status copy, finds no open device and answers with that error, so it must not hold on
    // to a device pointer across a dispatch.
    const HWND closer = RegisterMessageTarget([handle](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        Close(handle);
        return 0;
    });
    PostMessage(closer, WM_USER, 0, 0);
    EXPECT_EQ(device_wait_idle(handle, 0, 0), SCAN_E_BAD_HANDLE);
    DestroyMessageTarget(closer);
    EXPECT_EQ(device_wait_idle(handle, 0, 0), SCAN_E_BAD_HANDLE) << "a closed device is not waited for";
}

TEST_F(DeviceWaitTest, EventModeWaitsOnTheDevicesEvent) {
    Event event(false, false);
    // The device record carries a number from the handle registry and not the event itself. The
    // event lives on the stack, so its registration is released before the test returns.
    const DWORD event_handle = event_handle_register(&event);
    // The command ends on the port thread's own timer again, and its "done" now sets the event
    // because the device has no window to notify.
    scan_test_driver_script(DRV_VFO_WRITE, SCAN_OK, 5);
    device record = Record();
    record.notify_event = event_handle;
    const WORD handle = Open(record);
    scan_vfo_record vfo{};
    ASSERT_EQ(scan_api_dispatch(api_instruction{API_VFO_WRITE, handle, 0, &vfo}), SCAN_OK);
    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), DEVICE_WAIT_IDLE);
    EXPECT_TRUE(cursor_changes_.empty()) << "no window business in event mode";

    // An event that is never set ends the wait after one time-out, without a dialog.
    scan_test_driver_script(DRV_VFO_WRITE, SCAN_OK, SCAN_TEST_NEVER);
    ASSERT_EQ(scan_api_dispatch(api_instruction{API_VFO_WRITE, handle, 0, &vfo}), SCAN_OK);
    // These 20 ms pass in real time. The diagnostics are asked for but do not appear, since event
    // mode leaves the windows alone on a time-out too.
    EXPECT_EQ(device_wait_idle(handle, 20, DEVICE_WAIT_SHOW_DIAGNOSTICS), DEVICE_WAIT_TIMEOUT);
    EXPECT_TRUE(diagnostics_devices_.empty());
    event_handle_release(event_handle);
}

TEST_F(DeviceWaitTest, AnEventHandleThatIsGoneFallsBackToTheWindowLoop) {
    ScopedVirtualClock clock;
    Event event(false, false);
    // Registered and released at once, which gives a number that was valid but no longer leads to
    // an event.
    const DWORD stale = event_handle_register(&event);
    event_handle_release(stale);
    const WORD handle = OpenBusyDevice();
    {
        EngineMutexLock lock(INFINITE);
        // Set after the open, so the device has both a window and a dead event handle and the wait
        // must choose between them.
        device_from_handle(handle)->notify_event = stale;
    }
    // The "done" goes to the window and nothing sets an event, so the idle answer below shows that
    // the wait read the message queue.
    Post(WM_SCAN_DEVICE_DONE, handle);
    EXPECT_EQ(device_wait_idle(handle, 0, 0), DEVICE_WAIT_IDLE);
}

TEST_F(DeviceWaitTest, TheDialUpDialogRunsFirstAndItsCancelEndsTheWait) {
    ScopedVirtualClock clock;
    const WORD handle = OpenBusyDevice();
    // Changes the open device directly, without connecting again. Flags is assigned as a whole, so
    // passing 0 also clears the dialog flag from an earlier call.
    auto make_dial_up = [handle](BYTE kind, DWORD flags) {
        EngineMutexLock lock(INFINITE);
        device* dev = device_from_handle(handle);
        dev->ConnectType = kind;
        dev->Flags = flags;
    };

    make_dial_up(CONNECT_NET_DIAL_UP, DEVICE_FLAG_DIAL_DIALOG);
    // The cancel is returned as SCAN_E_CANCELLED before the message loop starts. The dialog is
    // owned by the device's own window, as the recorded owner shows.
    dial_up_answer_ = IDCANCEL;
    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), SCAN_E_CANCELLED);
    EXPECT_EQ(dial_up_devices_, std::vector<WORD>{handle});
    EXPECT_EQ(dial_up_owners_, std::vector<HWND>{sink_.Hwnd()});
    EXPECT_TRUE(cursor_changes_.empty()) << "the loop never started";
    EXPECT_TRUE(diagnostics_devices_.empty());

    // After OK the wait goes on to its loop, and the "done" already in the queue ends it there.
    dial_up_answer_ = IDOK;
    Post(WM_SCAN_DEVICE_DONE, handle);
    EXPECT_EQ(device_wait_idle(handle, 0, 0), DEVICE_WAIT_IDLE);
    EXPECT_EQ(dial_up_devices_.size(), 2u);

    // Not for a device that does not want it, nor in quiet mode.
    make_dial_up(CONNECT_DIAL_UP, 0);
    // Each wait from here on needs its own "done", because the busy device does not finish by
    // itself and the previous wait took the last one.
    Post(WM_SCAN_DEVICE_DONE, handle);
    EXPECT_EQ(device_wait_idle(handle, 0, 0), DEVICE_WAIT_IDLE);
    // The flag is set again, so quiet mode alone accounts for the missing dialog. The count stays
    // at 2, from the cancelled run and the accepted one.
    make_dial_up(CONNECT_DIAL_UP, DEVICE_FLAG_DIAL_DIALOG);
    engine_set_quiet_mode(1);
    Post(WM_SCAN_DEVICE_DONE, handle);
    EXPECT_EQ(device_wait_idle(handle, 0, 0), DEVICE_WAIT_IDLE);
    EXPECT_EQ(dial_up_devices_.size(), 2u);
}

TEST_F(DeviceWaitTest, ACommandSeenEndedLeavesNoDoneBehindForTheNextWait) {
    ScopedVirtualClock clock;
    const WORD handle = OpenBusyDevice();
    // The command ends while the wait handles another message: the wait sees state 0 in the
    // status copy before it takes the "done" from the queue.
    const HWND finisher = RegisterMessageTarget([this, handle](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        // The state goes to 0 and the "done" is posted within one handler. When the wait looks
        // again, the device is already idle and the message still lies in the queue.
        EngineMutexLock lock(INFINITE);
        device_from_handle(handle)->driver_state = 0;
        PostMessage(sink_.Hwnd(), WM_SCAN_DEVICE_DONE, handle, 0);
        return 0;
    });
    PostMessage(finisher, WM_USER, 0, 0);
    EXPECT_EQ(device_wait_idle(handle, 0, 0), DEVICE_WAIT_IDLE);
    // Looks at the whole thread's queue for this one message without removing it. A "done" left
    // here would end the next wait on the device while its command was still running.
    MSG left;
    EXPECT_FALSE(PeekMessage(&left, 0, UINT(WM_SCAN_DEVICE_DONE), UINT(WM_SCAN_DEVICE_DONE), PM_NOREMOVE));
    EXPECT_EQ(sink_.Count(WM_SCAN_DEVICE_DONE), 1u) << "the window still gets its notification";
    DestroyMessageTarget(finisher);
}

// A pump the wait runs (the desktop's) dispatches whatever reached the queue since the wait
// last looked, the device's "done" included: a driver that gave up just then still fails the
// wait, and a failure of an earlier command never fails a later one.
TEST_F(DeviceWaitTest, ADoneThatAPumpDispatchedStillEndsTheWaitWithItsAnswer) {
    ScopedVirtualClock clock;
    const WORD handle = OpenBusyDevice();
    // What the next pump does to the device. The hook runs it once and clears it, and the test
    // sets a new one before each wait.
    std::function<void(device*)> end_command = [](device* dev) {
        device_command_failed(dev, SCAN_E_NOT_IDLE);
    };
    // The hook ends the command and then empties the queue, so the "done" is dispatched before the
    // wait can take it out. The wait has to learn of the end, and of the driver's error, in
    // another way than from its own queue.
    SetPumpHook([&] {
        if (end_command) {
            EngineMutexLock lock(INFINITE);
            end_command(device_from_handle(handle));
            // Cleared at once, because the wait may pump several times and the command must end
            // just once.
            end_command = nullptr;
        }
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        return true;
    });
    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), SCAN_E_NOT_IDLE);
    EXPECT_EQ(sink_.Count(WM_SCAN_DEVICE_DONE), 1u) << "the window still gets its notification";
    EXPECT_TRUE(diagnostics_devices_.empty()) << "the driver's own failure shows nothing";

    scan_vfo_record vfo{};
    ASSERT_EQ(scan_api_dispatch(api_instruction{API_VFO_WRITE, handle, 0, &vfo}), SCAN_OK);
    // This command ends well. An error remembered from the previous one must be gone by now, or
    // the wait would answer SCAN_E_NOT_IDLE again.
    end_command = [](device* dev) { device_command_done(dev); };
    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), DEVICE_WAIT_IDLE);
    EXPECT_EQ(sink_.Count(WM_SCAN_DEVICE_DONE), 2u);

    // A driver that confirms and keeps its state (the audio switcher's) has only its "done"
    // to end the wait; the clock runs on, so a wait that missed it times out.
    ASSERT_EQ(scan_api_dispatch(api_instruction{API_VFO_WRITE, handle, 0, &vfo}), SCAN_OK);
    // Sends the notification without touching driver_state, so the status copy goes on showing a
    // busy device and cannot tell the wait that the command is over.
    end_command = [](device* dev) { device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0); };
    bool confirmed = false;
    SetPumpHook([&] {
        // Each pump after the confirmation adds 1000 ms, so ten of them use up the 10000 ms of
        // this device. A wait that missed the "done" then fails with a time-out instead of running
        // without end.
        if (confirmed) clock.Advance(1000);
        if (end_command) {
            EngineMutexLock lock(INFINITE);
            end_command(device_from_handle(handle));
            end_command = nullptr;
            confirmed = true;
        }
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        return true;
    });
    EXPECT_EQ(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS), DEVICE_WAIT_IDLE);
    EXPECT_EQ(value_of(Status(handle).driver_state), 1) << "the state is the driver's to keep";
    EXPECT_EQ(sink_.Count(WM_SCAN_DEVICE_DONE), 3u);
    EXPECT_TRUE(diagnostics_devices_.empty());
    // The hook refers to locals of this test, so it has to be removed before they go out of scope.
    SetPumpHook(nullptr);
}

TEST_F(DeviceWaitTest, AModemThatGaveUpEndsTheQuietWaitAsAFailure) {
    ScopedVirtualClock clock;
    const WORD handle = OpenBusyDevice();
    // Writes the byte through which the modem's driver reports that it gave up. The dialog flag is
    // set too, but quiet mode below keeps the dialog away, so the wait has to read the byte
    // itself.
    auto set_modem = [handle](BYTE kind, BYTE failed) {
        EngineMutexLock lock(INFINITE);
        device* dev = device_from_handle(handle);
        dev->ConnectType = kind;
        dev->Flags = DEVICE_FLAG_DIAL_DIALOG;
        dev->driver_area[MODEM_AREA_FAILED] = failed;
    };
    engine_set_quiet_mode(1);
    // The casts give both list elements the type BYTE, which the loop needs to deduce one element
    // type.
    for (BYTE kind : {BYTE(CONNECT_DIAL_UP), BYTE(CONNECT_NET_DIAL_UP)}) {
        // The "done" ends the wait in both halves of the loop, and the byte decides the answer.
        // With MODEM_FAILED it is SCAN_E_CANCELLED, the same answer as a cancelled dialog, and
        // with 0 it is DEVICE_WAIT_IDLE.
        set_modem(kind, MODEM_FAILED);
        Post(WM_SCAN_DEVICE_DONE, handle);
        EXPECT_EQ(device_wait_idle(handle, 0, 0), SCAN_E_CANCELLED) << int(kind);
        set_modem(kind, 0);
        Post(WM_SCAN_DEVICE_DONE, handle);
        EXPECT_EQ(device_wait_idle(handle, 0, 0), DEVICE_WAIT_IDLE) << int(kind);
    }
    // The modem's bytes mean nothing on other connections.
    set_modem(CONNECT_LOCAL, MODEM_FAILED);
    // The same byte as in the failing case, but on a local connection, where driver_area is the
    // driver's own and must not be read as a modem's result.
    Post(WM_SCAN_DEVICE_DONE, handle);
    EXPECT_EQ(device_wait_idle(handle, 0, 0), DEVICE_WAIT_IDLE);
}

TEST_F(DeviceWaitTest, TheDialUpDialogFollowsTheModemDialogue) {
    device status = Record();
    std::strcpy(status.radio_name, "Remote one");
    EXPECT_EQ(dial_up_dialog_title(status), "Remote Connection for Remote one");
    struct expectation {
        BYTE state;
        BYTE connect_limit;
        BYTE delay;
        BYTE attempts;
        WORD counter;
        const char* text;
    };
    // State 11 shows the limit less the counter: 60 - 12 = 48, and 75 against 60 stops at 0. A
    // limit of 0 counts from 60, so 15 gives 45. State 23 counts down ModemDelay in the same way,
    // 20 - 5 = 15, and names the attempt.
    const expectation table[] = {
        {1, 0, 0, 0, 0, "Initializing Modem"},
        {5, 0, 0, 0, 0, "Initializing Modem"},
        {10, 0, 0, 0, 0, "Dialing"},
        {11, 60, 0, 0, 12, "Waiting for Connection - 48"},
        {11, 60, 0, 0, 75, "Waiting for Connection - 0"},
        {11, 0, 0, 0, 15, "Waiting for Connection - 45"},
        {23, 0, 20, 3, 5, "Pausing - Attempt 3 - 15"},
        {23, 0, 20, 3, 30, "Pausing - Attempt 3 - 0"},
        {0, 0, 0, 0, 0, "Resetting Modem"},
        {20, 0, 0, 0, 0, "Resetting Modem"},
        {12, 0, 0, 0, 0, "Resetting Modem"},
    };
    for (const expectation& entry : table) {
        status.driver_state = entry.state;
        status.ModemConnectLimit = entry.connect_limit;
        status.ModemDelay = entry.delay;
        status.driver_area[MODEM_AREA_ATTEMPTS] = entry.attempts;
        // The counter takes two bytes of the driver area, low byte first. For 75 they are 0x4B and
        // 0.
        status.driver_area[MODEM_AREA_COUNTER] = BYTE(entry.counter & 0xFF);
        status.driver_area[MODEM_AREA_COUNTER + 1] = BYTE(entry.counter >> 8);
        EXPECT_EQ(dial_up_dialog_status(status), entry.text) << int(entry.state) << " " << entry.counter;
    }

    const WORD handle = Open(Record());
    // The tick reads an open device by its handle, not the record used above, so this part sets
    // the three inputs of its decision on a real slot.
    auto set_device = [handle](DWORD flags, BYTE failed, BYTE state) {
        EngineMutexLock lock(INFINITE);
        device* dev = device_from_handle(handle);
        dev->Flags = flags;
        dev->driver_area[MODEM_AREA_FAILED] = failed;
        dev->driver_state = state;
    };
    std::string text;
    // A tick of 0 keeps the dialog open with fresh text, IDCANCEL closes it because the modem gave
    // up, and IDOK closes it because the dialog is no longer wanted.
    set_device(DEVICE_FLAG_DIAL_DIALOG, 0, MODEM_STATE_DIAL);
    EXPECT_EQ(dial_up_dialog_tick(handle, &text), 0);
    EXPECT_EQ(text, "Dialing");
    set_device(DEVICE_FLAG_DIAL_DIALOG, MODEM_FAILED, MODEM_STATE_DIAL);
    EXPECT_EQ(dial_up_dialog_tick(handle, &text), IDCANCEL);
    set_device(0, 0, 0);
    EXPECT_EQ(dial_up_dialog_tick(handle, &text), IDOK) << "the device no longer wants the dialog";
    EXPECT_EQ(dial_up_dialog_tick(9, &text), IDOK) << "a closed device reads as a zeroed record";

    // A recycle reaches the driver as a single DRV_BREAK, and the device stays open.
    EXPECT_EQ(dial_up_dialog_recycle(handle), SCAN_OK);
    EXPECT_EQ(CallsOf(DRV_BREAK).size(), 1u);
}

TEST_F(DeviceWaitTest, TheDiagnosticsShowThePortsCounters) {
    // The values are worked out from a status record alone, so no device is opened and the fields
    // can be set freely.
    device status = Record();
    status.driver_state = 7;
    // The interrupt flag is left out, which is why IRQ 4 reads "4, disabled" below. The two FIFO
    // flags choose the chip's name and add the "FIFO disabled" note.
    status.Flags = DEVICE_FLAG_FIFO_UART | DEVICE_FLAG_FIFO_DISABLED;
    status.Baud = 9600;
    // Shown in hex, followed by the port flags as two hex digits and then the name: "3F8 (08)
    // COM1".
    status.Port = 0x3F8;
    status.IRQ = 4;
    std::strcpy(status.PortName, "COM1");
    status.snapshot.tx_total = 120;
    status.snapshot.rx_total = 300;
    status.snapshot.io_event_count = 42;
    status.snapshot.rx_overflow_count = 2;
    status.snapshot.port_flags = 0x08;
    status.snapshot.line_error = 0x04;
    const std::vector<device_diagnostics_line> lines = device_diagnostics_values(status);
    // Asserted before the loop, which indexes the expected table by the number of lines returned
    // and would run past its end if there were more.
    ASSERT_EQ(lines.size(), 12u);
    // Listed in the order the lines are returned, which is not the order of the control numbers:
    // 105, the overflow count, comes after 108.
    const std::pair<int, std::string> expected[] = {
        {100, "Test radio"},
        {101, "7"},
        {102, "120"},
        {103, "300"},
        {104, "42"},
        {106, "16550 (FIFO), 9600, FIFO disabled"},
        {107, "3F8 (08) COM1"},
        {108, "4, disabled"},
        {105, "2"},
        {109, "no"},
        {110, "YES"},
        {111, "no"},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].control, expected[i].first);
        EXPECT_EQ(lines[i].value, expected[i].second) << lines[i].label;
    }

    // On a bus the port hears its own bytes back: only the rest counts as received.
    status.Address = 0x40;
    // Assigned as a whole, so the FIFO flags go away and the interrupt flag comes in. The chip
    // then reads as a 16450 and the IRQ as enabled.
    status.Flags = DEVICE_FLAG_INTERRUPT_ENABLED;
    const std::vector<device_diagnostics_line> bus = device_diagnostics_values(status);
    // 300 bytes received less the 120 sent leaves 180. Address is nonzero here, while the first
    // part left it at 0 and showed the full 300.
    EXPECT_EQ(bus[3].value, "180");
    EXPECT_EQ(bus[5].value, "16450 (standard), 9600");
    EXPECT_EQ(bus[7].value, "4, enabled");
}

} // namespace
