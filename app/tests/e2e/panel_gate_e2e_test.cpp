// Every control of every panel, used as the operator uses it while the panel's radio does not
// run: the whole program on the sample configuration, with a radio whose cable is out from the
// start, made each panel type of the sample and emulated radios in turn. Each control is clicked,
// dragged, right-clicked or keyed through the window system's queue, and nothing reaches the
// radio: its engine stays shut, nothing is written to the profile, every control shows what it
// showed and the operator is told why. The window's own settings, which reach nothing of the
// radio, answer instead.
#include "cable_out_program.h"

#include "dravik/scan_app.h"
#include "mfc/refusal.h"
#include "radio/RadioFrame.h"
#include "radio/control_roles.h"
#include "radio/mini_status.h"
#include "radio/radioview.h"
#include "radio/tests/panel_state.h"
#include "testing/file_contents.h"
#include "testing/ui/queued_input.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct PanelType {
    int type;
    const char* view;
};
// The sample's radios (the simulated receivers, PCR1000-3, BCD996T-4, BC785D-5, OPTOCOM-6) and
// every model panel the emulated radios bring.
constexpr PanelType kPanelTypes[] = {
    {28, "CR8500View"},   {38, "CPCR1000View"}, {104, "CBCD996TView"}, {70, "CTrunkTrackerView"},
    {41, "COptoComView"}, {14, "CAR3000View"},  {18, "CAR8000View"},   {36, "CAR8200View"},
    {30, "CAR5000View"},  {78, "CAROneView"},   {8, "CR9000View"},     {6, "CR7100View"},
    {4, "COptoScanView"}, {44, "CPCR100View"},  {37, "CR10View"},      {97, "CR20View"},
    {10, "CNRD535View"},  {98, "CR75View"},     {102, "CPCR1500View"}, {108, "CPCR2500MainView"},
};

// Whether a use of the control would set the radio: its role says it reaches the radio, and it is
// a switch, a knob, or a button or list the panel has a command for (a button without one does
// nothing).
bool SetsTheRadio(CRadioView& panel, UINT id, const std::string& kind) {
    if (RoleOfControl(id) != ControlRole::ReachesDevice) return false;
    static const std::string kInstruments[] = {"TiSwitchSlider", "TiSwitchRocker", "TiSwitchToggle",
                                               "TiModeComboBox", "TiKnob"};
    if (std::find(std::begin(kInstruments), std::end(kInstruments), kind) != std::end(kInstruments))
        return true;
    AFX_CMDHANDLERINFO handler;
    if (kind == "Button") return panel.OnCmdMsg(id, CN_COMMAND, nullptr, &handler) != FALSE;
    if (kind == "ComboBox") return panel.OnCmdMsg(id, int(CBN_SELCHANGE), nullptr, &handler) != FALSE;
    return false;
}

// The operator's uses of one control, by its kind, each through the window system's queue; the
// number of uses made. A right click that sets only the window is left out.
int UseAsTheOperatorDoes(QWidget* widget, const DialogControlTemplate& item) {
    const std::string& kind = item.className;
    const QRect area = widget->rect();
    QueueClick(widget);
    ProcessPendingEvents();
    int uses = 1;
    const ControlRoleRow* role = ControlRoleOf(item.id);
    if (kind == "Button" && !(role && role->rightButtonSetsWindow)) {
        QueueClick(widget, area.center(), Qt::RightButton);
        ++uses;
    } else if (kind == "TiKnob" || kind == "TiSlider" || kind == "TiSwitchSlider") {
        QueueDrag(widget, QPoint(area.width() / 4, area.height() / 4),
                  QPoint(area.width() * 3 / 4, area.height() * 3 / 4));
        ++uses;
        if (kind == "TiKnob") {
            ProcessPendingEvents();
            widget->setFocus();
            QueueKey(widget, Qt::Key_Up);
            ++uses;
        }
    } else if (kind == "ComboBox" || kind == "TiModeComboBox") {
        // The click opened the list: its next line is clicked.
        ProcessPendingEvents();
        QWidget* popup = QApplication::activePopupWidget();
        auto* lines = popup ? qobject_cast<QAbstractItemView*>(popup) : nullptr;
        if (popup && !lines) lines = popup->findChild<QAbstractItemView*>();
        if (lines && lines->model() && lines->model()->rowCount() > 1) {
            const int next = (std::max(0, lines->currentIndex().row()) + 1) % lines->model()->rowCount();
            // The pointer moves onto the line first, as a hand does: the list takes a release
            // only once the pointer has left where the press opened it.
            const int height = std::max(1, lines->sizeHintForRow(0));
            const QPoint line(popup->width() / 2,
                              lines->mapTo(popup, QPoint(0, 0)).y() + height * next + height / 2);
            QueueMove(popup, line);
            QueueClick(popup, line);
        }
    }
    ProcessPendingEvents();
    // The pointer leaves the control, which shows then what it shows to a pointer elsewhere; a
    // list left open is closed.
    QueueMove(widget->window(), QPoint(2, 2));
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    ProcessPendingEvents();
    ProcessPendingEvents();
    return uses;
}

// Whether a click in the middle of `widget` reaches it: it is shown, and nothing covers it there.
bool Reachable(QWidget* widget) {
    if (!widget->isVisible() || !widget->isEnabled()) return false;
    QWidget* top = widget->window();
    QWidget* hit = top->childAt(widget->mapTo(top, widget->rect().center()));
    return hit == widget || (hit && widget->isAncestorOf(hit));
}

// A setting of the window used while its radio does not run: the gate lets it through (the DMA
// scanners' PLAY switch, which shares the radio form's id, among them), a switch stays where the
// operator put it, and a window it opened (the mini status window) goes again.
void ExpectTheSettingAnswers(CRadioFrame& window, CRadioView& panel, const DialogControlTemplate& item) {
    const std::string shownBefore = Shown(panel, item);
    const unsigned refusals = RefusalsShown();
    QueueClick(panel.GetDlgItem(int(item.id))->GetWidget());
    ProcessPendingEvents();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    ProcessPendingEvents();
    // A button's handler may still say why it has nothing to show (the Channel button of a radio
    // that is not scanning); a switch is the window's alone.
    if (item.className == "TiSwitchToggle") {
        EXPECT_EQ(RefusalsShown(), refusals) << LastRefusal();
        EXPECT_NE(Shown(panel, item), shownBefore) << "the switch was put back";
    }
    if (item.id == IDC_RV_PLAYBACK_SWITCH) {
        EXPECT_EQ(panel.m_playback, 0xFF) << "the recorder's playback was not asked";
    }
    if (window.MiniStatusRole()) window.SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
    ProcessPendingEvents();
}

::testing::Environment* const panel_gate_program = ::testing::AddGlobalTestEnvironment(new CableOutProgram);

TEST(PanelGateTest, EveryControlOfEveryPanelChangesNothingWhileItsRadioDoesNotRun) {
    ASSERT_TRUE(CableOutProgram::started);
    CVeltrimApp& app = *WholeProgramEnvironment::program.app;
    CWnd* main = app.GetMainWnd();
    ASSERT_NE(main, nullptr);
    main->MoveWindow(0, 0, 2400, 1700, TRUE);
    const std::string configuration = app.ConfigurationFile();
    const std::string profile = CScanApp::GetScanApp()->ProfileFileName();

    // A dialog a refused control would have opened is closed at once, and the control named.
    DialogCloser dialogs;

    bool playSwitchUsed = false;
    for (const PanelType& panelType : kPanelTypes) {
        SCOPED_TRACE(panelType.view);
        Rig* radio = MakeCableOutRadio(app, panelType.type);
        ASSERT_NE(radio, nullptr);
        CRadioFrame* window = OpenCableOutWindow(app, radio);
        ASSERT_NE(window, nullptr);
        const std::shared_ptr<const bool> open = window->LifeToken();
        CRadioView* panel = window->GetRadioView();
        ASSERT_NE(panel, nullptr);
        EXPECT_STREQ(panel->GetRuntimeClass()->m_lpszClassName, panelType.view);
        ASSERT_FALSE(radio->IsEngineOpen()) << "the radio's cable is out";
        window->MoveWindow(0, 0, 2300, 1550, TRUE);
        ProcessPendingEvents();
        CableOutProgram::boxes->Clear();
        // A radio that did not answer its start is told as not answering, as the window says.
        const std::string refused = window->m_notAnswering ? NotAnswering(kCableOut) : NotRunning(kCableOut);
        // Its panel says so, and shows no VFO of the window's as its tuning: it was never tuned.
        if (window->m_notAnswering) {
            EXPECT_EQ(panel->m_shownCaption, CString("Not answering"));
            EXPECT_EQ(panel->m_shownFrequency, 0u) << "the panel shows a frequency the radio never had";
        }

        // The controls that would reach the radio first, then the window's settings, whose changes
        // (the recorder playing back) the panel shows as they come.
        int used = 0;
        std::vector<DialogControlTemplate> settings;
        for (const DialogControlTemplate& item : FormControls(*panel)) {
            CWnd* control = item.id == IDC_STATIC ? nullptr : panel->GetDlgItem(int(item.id));
            if (!control || !control->GetWidget()) continue;
            if (!control->IsWindowVisible() || !control->IsWindowEnabled()) continue;
            SCOPED_TRACE(item.className + " " + std::to_string(item.id));
            if (!Reachable(control->GetWidget())) {
                ADD_FAILURE() << "the operator cannot reach the control";
                continue;
            }
            if (CRadioView::IsWindowSetting(item.id)) {
                settings.push_back(item);
                continue;
            }
            const WindowState before(*panel);
            const std::string profileBefore = FileContents(profile);
            const unsigned refusals = RefusalsShown();
            dialogs.opened.clear();

            const int uses = UseAsTheOperatorDoes(control->GetWidget(), item);
            ++used;

            ASSERT_TRUE(*open) << "the window closed";
            EXPECT_FALSE(radio->IsEngineOpen()) << "the control started the radio";
            EXPECT_TRUE(dialogs.opened.empty()) << "the control opened \"" << dialogs.opened << "\"";
            EXPECT_TRUE(FileContents(profile) == profileBefore) << "the control wrote to the profile";
            const std::string changed = ChangedBetween(before, WindowState(*panel));
            EXPECT_TRUE(changed.empty()) << "the window changed:" << changed;
            const unsigned told = RefusalsShown() - refusals;
            EXPECT_LE(told, unsigned(uses)) << "told more than once a use";
            if (told > 0) {
                EXPECT_EQ(LastRefusal(), refused);
            } else {
                EXPECT_FALSE(SetsTheRadio(*panel, item.id, item.className))
                    << "the operator was not told why nothing happened";
            }
            EXPECT_TRUE(CableOutProgram::boxes->Boxes().empty())
                << CableOutProgram::boxes->Boxes().front().text;
            CableOutProgram::boxes->Clear();
        }
        EXPECT_GT(used, 0);
        for (const DialogControlTemplate& item : settings) {
            SCOPED_TRACE(item.className + " " + std::to_string(item.id));
            ExpectTheSettingAnswers(*window, *panel, item);
            playSwitchUsed = playSwitchUsed || (item.id == IDC_RV_PLAYBACK_SWITCH && panelType.type == 104);
            ASSERT_TRUE(*open) << "the window closed";
            EXPECT_FALSE(radio->IsEngineOpen()) << "the window's setting started the radio";
        }
        if (*open && window->GetSafeHwnd()) window->DestroyWindow();
        ProcessPendingEvents();
    }
    EXPECT_TRUE(playSwitchUsed) << "the BCD996T panel's PLAY switch was not reached";
    WritePrivateProfileStringA(kCableOut, "Type", "38", configuration.c_str());
    app.CreateRigs();
}

} // namespace
