// The calibration dialog on the simulated VHF receiver of the sample configuration: live
// readings, retuning on a typed frequency, the reference level's spin, set points, Fill and OK
// storing the table; and a picture of the dialog in a known state.
#include "../ui_environment.h"

#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/resources.h"
#include "shell/calibrate.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Drives the modal calibration dialog from start to end. A test hands its script to WhenShown and
// then calls RunCalibration; the script runs while the dialog is up, waits with RunUntil until
// m_device is no longer 0, and works the controls by sending the messages a user's actions would
// cause. The script has to end the dialog with OK or Cancel, since RunCalibration is modal. What
// was stored is checked afterwards on the Rig, which the fixture makes anew for each test.
constexpr int kLiveTimeoutMs = 20000;

class CalibrateOnSimulatedReceiver : public TemporaryHomeTest {
protected:
    void SetUp() override {
        AfxSetResourceModule(&VeltrimResources());
        // The configuration must be written before CreateRadio(1) below, since the simulated
        // receiver comes from it.
        ASSERT_TRUE(WriteSampleConfiguration(CScanApp::GetScanApp()->ConfigurationFile()));
        rig = std::make_unique<Rig>("SIMVHF-1", 1, Radio::CreateRadio(1));
    }
    void TearDown() override {
        // The rig goes first, so that it no longer holds its radio when the engine is shut down.
        rig.reset();
        scan_shutdown();
    }

    // Null both for a missing control and for one of another type, so one check covers both.
    static CiSevenSegmentAnalogX* Display(CCalibrate& dialog, UINT id) {
        return dynamic_cast<CiSevenSegmentAnalogX*>(dialog.GetDlgItem(id));
    }
    static std::string EditText(CCalibrate& dialog) {
        CString text;
        dialog.GetDlgItemText(IDC_CAL_FREQUENCY_EDIT, text);
        return text;
    }
    // Setting the text is followed by EN_KILLFOCUS, as if the user had left the field. SendMessage
    // returns after the dialog has handled it, so the outcome can be read at once.
    static void Type(CCalibrate& dialog, const char* text) {
        dialog.SetDlgItemText(IDC_CAL_FREQUENCY_EDIT, text);
        CWnd* edit = dialog.GetDlgItem(IDC_CAL_FREQUENCY_EDIT);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CAL_FREQUENCY_EDIT, EN_KILLFOCUS),
                           LPARAM(edit ? edit->GetSafeHwnd() : 0));
    }
    // A negative delta raises the reference level and a positive one lowers it, by 1 a step. The
    // NMUPDOWN may live on the stack because SendMessage is synchronous.
    static void Spin(CCalibrate& dialog, int delta, int times) {
        for (int i = 0; i < times; ++i) {
            NMUPDOWN spin{};
            spin.hdr.idFrom = IDC_CAL_SPIN;
            spin.hdr.code = UDN_DELTAPOS;
            spin.iDelta = delta;
            dialog.SendMessage(WM_NOTIFY, IDC_CAL_SPIN, reinterpret_cast<LPARAM>(&spin));
        }
    }
    static void Click(CCalibrate& dialog, UINT id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }

    std::unique_ptr<Rig> rig;
    DialogRecorder recorder;
};

// Opening the radio takes seconds: the dialog is up before it, with the wait cursor, which goes
// once the radio is open.
TEST_F(CalibrateOnSimulatedReceiver, ShowsAtOnceWithTheWaitCursorWhileTheRadioOpens) {
    // Without this flag a dialog that never appeared would skip the checks in the script and the
    // test would still pass.
    bool ran = false;
    WhenShown<CCalibrate>([&](CCalibrate& dialog) {
        ran = true;
        EXPECT_EQ(dialog.m_device, 0) << "the dialog waited for the radio before showing";
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The radio opens while RunUntil lets the program run, so the check for m_device being 0
        // has to come before this.
        EXPECT_TRUE(RunUntil([&] { return dialog.m_device != 0; }, kLiveTimeoutMs));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    rig->RunCalibration();
    ASSERT_TRUE(ran);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CalibrateOnSimulatedReceiver, ShowsLiveReadingsRetunesOnATypedFrequencyAndStoresTheTable) {
    bool ran = false;
    WhenShown<CCalibrate>([&](CCalibrate& dialog) {
        ran = true;
        ASSERT_TRUE(RunUntil([&] { return dialog.m_device != 0; }, kLiveTimeoutMs))
            << "the radio did not open";
        auto* label = dynamic_cast<CiLabelX*>(dialog.GetDlgItem(IDC_CAL_LABEL));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(std::string(label->GetCaption()), "RSSI Calibration for SIMVHF-1");
        EXPECT_EQ(EditText(dialog), "400.0000 MHz");
        CiSevenSegmentAnalogX* frequency = Display(dialog, IDC_CAL_FREQUENCY_DISPLAY);
        CiSevenSegmentAnalogX* raw = Display(dialog, IDC_CAL_RAW);
        CiSevenSegmentAnalogX* level = Display(dialog, IDC_CAL_LEVEL);
        CiSevenSegmentAnalogX* reference = Display(dialog, IDC_CAL_REFERENCE);
        ASSERT_TRUE(frequency && raw && level && reference);
        EXPECT_DOUBLE_EQ(frequency->GetValue(), 400.0);
        EXPECT_EQ(reference->GetValue(), -127);

        // A weather channel always carries something: its readings arrive on the live timer.
        Type(dialog, "162.55");
        EXPECT_EQ(EditText(dialog), "162.5500 MHz");
        EXPECT_TRUE(RunUntil([&] { return raw->GetValue() > 0; }, kLiveTimeoutMs)) << "no live reading";
        EXPECT_NEAR(frequency->GetValue(), 162.55, 1e-9);
        EXPECT_EQ(level->GetValue(), -127) << "the table's level of the reading";

        // Refusals say why on the dialog's own title line.
        Type(dialog, "12 furlongs");
        // The whole list is compared, so this also shows that the valid 162.55 before it made no
        // beep.
        EXPECT_EQ(recorder.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        EXPECT_EQ(std::string(label->GetCaption()),
                  "\"12 furlongs\" is not a frequency: the radio stays where it was");
        EXPECT_EQ(EditText(dialog), "162.5500 MHz");
        EXPECT_EQ(uint32_t(dialog.m_tuning.frequency), 162550000u);

        // From -127 to -10 is 117 steps; 200 are sent to show that the level stops at each end.
        Spin(dialog, -1, 200);
        EXPECT_EQ(reference->GetValue(), -10);
        Spin(dialog, 1, 200);
        EXPECT_EQ(reference->GetValue(), -127);
        // Starts from the lower end: -127 + 67 = -60.
        Spin(dialog, -1, 67);
        EXPECT_EQ(dialog.ReferenceLevel(), -60);

        // A set point takes the live reading, with bit 0 cleared.
        dialog.KillTimer(1);
        // The timer is stopped by now, so the reading cannot change between this line and the
        // click. With bit 0 cleared a reading of 101, say, goes to entry 100, and 255 in m_set
        // marks that entry as set.
        const int reading = int(raw->GetValue());
        Click(dialog, IDC_CAL_SET_POINT);
        EXPECT_EQ(dialog.m_table[reading & ~1], -60);
        EXPECT_EQ(dialog.m_set[reading & ~1], 255);

        // Drops the beep of the refused frequency, so that the next comparison sees only the one
        // from OK.
        recorder.Clear();
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_EQ(recorder.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION}) << "the table is not whole";
        // One of the 256 entries is set, which leaves 255.
        EXPECT_EQ(std::string(label->GetCaption()),
                  "The table is not complete: 255 readings have no level yet. Set points, then Fill");
        EXPECT_TRUE(dialog.IsWindowVisible());

        Click(dialog, IDC_CAL_RESET);
        EXPECT_EQ(dialog.m_set[reading & ~1], 0);
        // With the timer stopped the display keeps the value put here, and Set Point takes it as
        // the reading. 100 steps down from -60 end at -127, so entry 0 gets -127.
        raw->SetValue(0);
        Spin(dialog, 1, 100);
        Click(dialog, IDC_CAL_SET_POINT);
        // The second point, at the highest even reading: -127 + 107 = -20.
        raw->SetValue(254);
        Spin(dialog, -1, 107);
        Click(dialog, IDC_CAL_SET_POINT);
        Click(dialog, IDC_CAL_FILL);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    rig->RunCalibration();
    ASSERT_TRUE(ran);
    EXPECT_EQ(rig->calibrated, 255);
    EXPECT_EQ(rig->calibration[0], -127);
    EXPECT_EQ(rig->calibration[254], -20);
    // Fill draws a straight line between the two points and cuts off the fraction: 127 * 107 / 254
    // is 53.5, so the entry is -127 + 53 = -74.
    EXPECT_EQ(rig->calibration[127], -127 + int(std::trunc(127 * (107.0 / 254))));

    // A second Rig made while the first still exists: its table can match only if the constructor
    // read the stored one.
    Rig again("SIMVHF-1", 2, Radio::CreateRadio(1));
    EXPECT_EQ(again.calibrated, 255) << "the table was stored";
    EXPECT_EQ(again.calibration, rig->calibration);
}

TEST_F(CalibrateOnSimulatedReceiver, Screenshot) {
    rig->calibrated = 255;
    // A ramp the dialog takes over when it opens: entry 100 is -127 + 75 = -52. From entry 171 on
    // the sum would be above 0, so it is held at 0.
    for (int i = 0; i < 256; ++i)
        rig->calibration[i] = int16_t(std::min(0, -127 + i * 3 / 4));
    WhenShown<CCalibrate>([&](CCalibrate& dialog) {
        ASSERT_TRUE(RunUntil([&] { return dialog.m_device != 0; }, kLiveTimeoutMs));
        dialog.KillTimer(1); // the readings are live: show a fixed state
        Display(dialog, IDC_CAL_RAW)->SetValue(100);
        Display(dialog, IDC_CAL_LEVEL)->SetValue(dialog.m_table[100]);
        ExpectScreenshot(dialog.GetWidget(), "calibrate");
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    rig->RunCalibration();
}

} // namespace
