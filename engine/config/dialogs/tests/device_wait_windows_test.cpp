// The device wait's windows as the operator meets them: a receiver that stops answering shows
// "Device Diagnostics", a remote radio that dials shows "Dial Up Connection" until it connects
// or the operator cancels.
#include "dialogs_test_support.h"

#include "engine/device_wait_dialogs.h"
#include "engine/device_wait_windows.h"
#include "engine/scan_api.h"
#include "engine/scan_test_driver.h"
#include "testing/hayes_modem_emulator.h"
#include "testing/pseudo_terminal.h"
#include "testing/virtual_clock_fixture.h"
#include "win/messages.h"

#include <cstring>
#include <map>
#include <optional>

namespace {

constexpr uint8_t kSimulatedVhf = 1; // the sample configuration's first receiver
constexpr uint8_t kRadioWithPort = 9;

device Record(uint8_t type, const char* name) {
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = type;
    std::strncpy(record.radio_name, name, sizeof record.radio_name);
    return record;
}

CString TextOf(CWnd& dialog, UINT id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

// Virtual time that runs while the waits pump messages: every turn of a wait moves it on a
// second, so a wait that nothing ends times out at once, whatever window runs the loop then.
// It notes the cursor it first finds set over the application, which is the wait's.
class RunningClock {
public:
    RunningClock()
        : target_(RegisterMessageTarget([this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
              if (const QCursor* cursor = QGuiApplication::overrideCursor(); cursor && !seenCursor_)
                  seenCursor_ = cursor->shape();
              clock_.Advance(1000);
              PostMessage(hwnd, WM_USER, 0, 0);
              return 0;
          })) {
        PostMessage(target_, WM_USER, 0, 0);
    }
    ~RunningClock() { DestroyMessageTarget(target_); }
    std::optional<Qt::CursorShape> SeenCursor() const { return seenCursor_; }

private:
    std::optional<Qt::CursorShape> seenCursor_;
    ScopedVirtualClock clock_;
    HWND target_;
};

class DeviceWaitWindowsTest : public DialogsTest {
protected:
    void SetUp() override {
        previous_ = SetDeviceWaitHooks({});
        InstallDeviceWaitDialogs();
        scan_set_product_info(0, 0, 0, 0, 0, 0, 0); // the engine may show its windows
    }
    void TearDown() override {
        scan_system_reset();
        for (uint16_t handle = 1; handle <= SCAN_MAX_DEVICES; ++handle)
            scan_api_call(API_CLOSE_DEVICE, handle, 0, nullptr);
        scan_test_driver_bind(0, 0);
        SetDeviceWaitHooks(previous_);
        ProcessPendingEvents();
    }

    DeviceWaitHooks previous_;
};

TEST_F(DeviceWaitWindowsTest, ASilentReceiverShowsItsDiagnosticsUnderTheWaitCursor) {
    ASSERT_EQ(scan_test_driver_bind(kSimulatedVhf, SCAN_TEST_POOLS_NONE), 0u);
    scan_test_driver_script(DRV_OPEN, 0, SCAN_TEST_NEVER); // the receiver never answers
    std::map<UINT, std::string> shown;
    std::optional<Qt::CursorShape> cursor;
    WhenShown<CDeviceDiagnostics>([&](CDeviceDiagnostics& dialog) {
        for (UINT id = 100; id <= 111; ++id)
            shown[id] = TextOf(dialog, id);
        CString caption;
        dialog.GetWindowText(caption);
        EXPECT_EQ(caption, "Device Diagnostics");
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait ended before the dialog";
        Photograph(dialog, "device_diagnostics");
        Press(dialog, IDOK);
    });
    {
        RunningClock clock;
        device record = Record(kSimulatedVhf, "SIMVHF-1");
        EXPECT_EQ(scan_open_device_ex(&record, 0, 0), uint32_t(SCAN_E_OPEN_TIMEOUT));
        cursor = clock.SeenCursor();
    }
    EXPECT_EQ(shown[100], "SIMVHF-1");
    EXPECT_EQ(shown[101], "1") << "the unfinished open";
    EXPECT_EQ(shown[106], "16450 (standard), 0");
    EXPECT_EQ(shown[108], "0, disabled");
    for (UINT id : {109u, 110u, 111u})
        EXPECT_EQ(shown[id], "no") << id;
    EXPECT_EQ(cursor, Qt::BitmapCursor) << "the engine's own wait cursor";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is restored";
    EXPECT_EQ(recorder_.MessageBeeps().size(), 1u);
}

// Return answers the box as OK does, and one timed-out wait shows one box.
TEST_F(DeviceWaitWindowsTest, ReturnClosesTheDiagnosticsAndOneWaitShowsOneBox) {
    ASSERT_EQ(scan_test_driver_bind(kSimulatedVhf, SCAN_TEST_POOLS_NONE), 0u);
    scan_test_driver_script(DRV_OPEN, 0, SCAN_TEST_NEVER);
    int boxes = 0;
    // Count the boxes the waits ask for, each shown by the program's own window.
    DeviceWaitHooks hooks = SetDeviceWaitHooks({});
    auto show = hooks.diagnostics;
    hooks.diagnostics = [&boxes, show](uint32_t owner, uint16_t handle) {
        ++boxes;
        show(owner, handle);
    };
    SetDeviceWaitHooks(hooks);
    int answered = 0;
    WhenShown<CDeviceDiagnostics>([&](CDeviceDiagnostics& dialog) {
        ++answered;
        dialog.GetWidget()->activateWindow();
        ProcessPendingEvents();
        // As at a display where no control of the box took the focus: the box itself gets the key.
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        QWidget* target = dialog.GetWidget();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        ProcessPendingEvents();
        EXPECT_FALSE(dialog.GetWidget()->isVisible()) << "Return did not close the box";
        if (dialog.GetWidget()->isVisible()) Press(dialog, IDOK);
    });
    {
        RunningClock clock;
        device record = Record(kSimulatedVhf, "SIMVHF-1");
        EXPECT_EQ(scan_open_device_ex(&record, 0, 0), uint32_t(SCAN_E_OPEN_TIMEOUT));
    }
    ProcessPendingEvents();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(boxes, 1);
}

TEST_F(DeviceWaitWindowsTest, QuietModeTimesOutWithoutAWindow) {
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);
    ASSERT_EQ(scan_test_driver_bind(kSimulatedVhf, SCAN_TEST_POOLS_NONE), 0u);
    scan_test_driver_script(DRV_OPEN, 0, SCAN_TEST_NEVER);
    bool shown = false;
    WhenShown<CDeviceDiagnostics>([&shown](CDeviceDiagnostics& dialog) {
        shown = true;
        Press(dialog, IDOK);
    });
    {
        RunningClock clock;
        device record = Record(kSimulatedVhf, "SIMVHF-1");
        EXPECT_EQ(scan_open_device_ex(&record, 0, 0), uint32_t(SCAN_E_OPEN_TIMEOUT));
    }
    EXPECT_FALSE(shown);
    EXPECT_TRUE(recorder_.MessageBeeps().empty());
}

TEST_F(DeviceWaitWindowsTest, ADialUpOpenFollowsTheModemAndCancelEndsIt) {
    PseudoTerminalPair line;
    WriteFile("[Ports]\nCOM3=" + line.SlavePath() + "\n");
    HayesModem modem(line.MasterFd(), ModemScript{.dial_answers = {""}}); // nobody picks up
    ASSERT_EQ(scan_test_driver_bind(kRadioWithPort, SCAN_TEST_POOLS_NONE), 0u);

    device record = Record(kRadioWithPort, "Remote radio");
    record.ConnectType = 1;
    std::strcpy(record.PortName, "COM3");
    record.Baud = 9600;
    std::strcpy(record.ModemLocation, "North");
    std::strcpy(record.ModemDial, "5551234");
    std::strcpy(record.ModemInit, "AT&D2S11=50X4");
    std::strcpy(record.ModemReset, "AT&F0");
    record.ModemRetry = 3;
    record.ModemDelay = 20;
    record.ModemConnectLimit = 60;

    std::string caption, site, number, status;
    WhenShown<CDialUpConnection>([&](CDialUpConnection& dialog) {
        CString text;
        dialog.GetWindowText(text);
        caption = text;
        site = TextOf(dialog, 10126);
        number = TextOf(dialog, 10127);
        // The status follows the dialogue on the dialog's timer, up to the unanswered dial.
        EXPECT_TRUE(
            RunUntil([&] { return TextOf(dialog, 10128).rfind("Waiting for Connection", 0) == 0; }, 10000))
            << TextOf(dialog, 10128);
        status = TextOf(dialog, 10128);
        Photograph(dialog, "dial_up_connection");
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(scan_open_device_ex(&record, 0, 0), uint32_t(SCAN_E_CANCELLED));
    EXPECT_EQ(caption, "Remote Connection for Remote radio");
    EXPECT_EQ(site, "North");
    EXPECT_NE(number.find("5551234"), std::string::npos) << number;
    EXPECT_EQ(status.rfind("Waiting for Connection - ", 0), 0u) << status;
    EXPECT_NE(modem.DialTicks().size(), 0u) << "the dial went out";
}

} // namespace
