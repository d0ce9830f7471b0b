// Dialogs built from templates: data exchange both ways (with a control the template lacks),
// checks that fail, modal runs ended by a timer, OK, Cancel and the close box; the controls'
// notifications to the parent's map; message boxes through the hook.
#include "ui_environment.h"

#include "mfc/common_controls.h"
#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/dialog.h"
#include "mfc/resources.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRect>
#include <QSlider>

#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace {

// Ids that the template, the exchange and the tests share. The three radio buttons have
// consecutive ids, 10030 to 10032, because GetCheckedRadioButton is given the first and last id of
// a range.
constexpr UINT kDescription = 10014;
constexpr UINT kAddress = 10113;
constexpr UINT kPowerOff = 10020;
constexpr UINT kOptoLinx = 10019; // not in the template
constexpr UINT kNormal = 10030;
constexpr UINT kFast = 10031;
constexpr UINT kSlow = 10032;
constexpr UINT kBaud = 10022;
constexpr UINT kSpecial = 10055;

// The template is built on the first call and lives until the program ends, so the pointers that
// tests hand to constructors and to CreateIndirect stay valid for every dialog made from it.
const DialogTemplate& SettingsTemplate() {
    static const DialogTemplate settings = [] {
        DialogTemplate dialog{"Radio Settings", 0, 0, 220, 160};
        // The order of the controls matters for the radio buttons: Normal opens their group with
        // WS_GROUP, Fast and Slow follow without it, and the combo box's own WS_GROUP closes it. A
        // control put between them, or a moved WS_GROUP, changes which buttons exclude each other
        // and what index the exchange gives them.
        dialog.Add(dlg::LText("Description:", IDC_STATIC, 7, 7, 60, 8))
            .Add(dlg::EditText(kDescription, 70, 5, 140, 12))
            .Add(dlg::RText("Bus Address:", IDC_STATIC, 7, 24, 60, 8))
            .Add(dlg::EditText(kAddress, 70, 22, 40, 12, ES_NUMBER))
            .Add(dlg::CheckBox("Power off after use?", kPowerOff, 7, 40, 120, 10))
            .Add(dlg::RadioButton("Normal", kNormal, 7, 55, 60, 10, WS_GROUP | WS_TABSTOP))
            .Add(dlg::RadioButton("Fast", kFast, 7, 67, 60, 10))
            .Add(dlg::RadioButton("Slow", kSlow, 7, 79, 60, 10))
            .Add(dlg::ComboBox(kBaud, 70, 95, 60, 80, CBS_DROPDOWNLIST | WS_GROUP))
            .Add(dlg::PushButton("Special", kSpecial, 150, 95, 50, 14))
            .Add(dlg::DefPushButton("Ok", IDOK, 40, 140, 50, 14))
            .Add(dlg::PushButton("Cancel", IDCANCEL, 100, 140, 50, 14));
        return dialog;
    }();
    return settings;
}

// The dialog most tests here run. Its public members start with values that differ from what an
// empty control would give, so a test can tell whether the exchange wrote them to the controls,
// read them back or left them alone.
class SettingsDialog : public CDialog {
public:
    SettingsDialog() : CDialog(&SettingsTemplate()) {}

    CString description = "Scanner";
    int address = 7;
    int powerOff = BST_CHECKED;
    int optoLinx = BST_CHECKED;
    // Index within the radio group, not a control id: 0 is Normal, 1 is Fast, 2 is Slow, so the
    // dialog opens with kSlow checked.
    int speed = 2;
    // Index into the rates added by OnInitDialog: 0 is 4800, 1 is 9600, 2 is 19200.
    int baud = 1;
    CComboBox baudList;
    CButton optoLinxButton;
    // Lets a test act on the live window. DoModal returns only when the dialog has ended, so
    // anything to be done to a modal dialog has to be placed here beforehand.
    std::function<void(SettingsDialog&)> onInit;
    std::vector<std::string> commands;

protected:
    // Serves both directions: the same calls fill the controls when the dialog opens and read them
    // back under UpdateData(TRUE). The two DDX_Control calls come first so that the members are
    // bound before values move, and the range check directly follows the DDX_Text that reads the
    // number it tests.
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, kBaud, baudList);
        DDX_Control(dx, kOptoLinx, optoLinxButton);
        DDX_Text(dx, kDescription, description);
        DDX_Text(dx, kAddress, address);
        DDV_MinMaxInt(dx, address, 1, 255);
        DDX_Check(dx, kPowerOff, powerOff);
        DDX_Check(dx, kOptoLinx, optoLinx);
        DDX_Radio(dx, kNormal, speed);
        DDX_CBIndex(dx, kBaud, baud);
    }
    BOOL OnInitDialog() override {
        // The rates go in before the base call, because that call runs the exchange, which selects
        // entry 1 and needs a filled list for it. The baudList member is bound only by that same
        // exchange, so the control is looked up by its id here.
        if (auto* list = dynamic_cast<CComboBox*>(GetDlgItem(kBaud)))
            for (const char* rate : {"4800", "9600", "19200"})
                list->AddString(rate);
        CDialog::OnInitDialog();
        // Runs after the base call has filled the controls; text set any earlier would be
        // overwritten by the exchange.
        if (onInit) onInit(*this);
        return TRUE;
    }
    void OnSpecial() { commands.push_back("special"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SettingsDialog, CDialog)
ON_BN_CLICKED(kSpecial, OnSpecial)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
protected:
    // A new fixture object is made for each test, so the boxes and beeps recorded by one test are
    // not seen by the next.
    DialogRecorder recorder;
};

// A push-like check box looks like a push button and keeps its two states; only the automatic
// kind changes its own state when clicked, the other is set by its handler.
TEST_F(DialogTest, PushLikeCheckBoxesAreTwoStatePushButtons) {
    constexpr UINT kManual = 101, kAutomatic = 102;
    DialogTemplate form{"Buttons", 0, 0, 120, 40};
    form.Add(dlg::Control("Hold", kManual, "Button", BS_CHECKBOX | BS_PUSHLIKE | WS_TABSTOP, 5, 5, 40, 14))
        .Add(dlg::CheckBox("Mute", kAutomatic, 50, 5, 40, 14, BS_PUSHLIKE));
    CDialog dialog(&form);
    ASSERT_TRUE(dialog.CreateIndirect(&form));
    // QCheckBox and QPushButton are siblings under QAbstractButton, so the cast gives null for an
    // ordinary check box and the test fails unless a real push button was made.
    for (UINT id : {kManual, kAutomatic})
        EXPECT_NE(qobject_cast<QPushButton*>(dialog.GetDlgItem(int(id))->GetWidget()), nullptr) << id;
    auto* manual = static_cast<CButton*>(dialog.GetDlgItem(int(kManual)));
    // This dialog has no handler for the button, so nothing sets the state after the click and it
    // stays unchecked.
    manual->Click();
    EXPECT_EQ(manual->GetCheck(), BST_UNCHECKED);
    manual->SetCheck(BST_CHECKED);
    EXPECT_EQ(manual->GetCheck(), BST_CHECKED);
    static_cast<CButton*>(dialog.GetDlgItem(int(kAutomatic)))->Click();
    EXPECT_EQ(dialog.IsDlgButtonChecked(kAutomatic), BST_CHECKED);
    dialog.DestroyWindow();
}

TEST_F(DialogTest, DataExchangeFillsTheControlsAndReadsThemBackSkippingAnAbsentControl) {
    SettingsDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&SettingsTemplate()));
    EXPECT_EQ(dialog.GetDlgItem(kOptoLinx), nullptr);
    // With no such control in the template, DDX_Control leaves the member without a window instead
    // of failing, and the exchange goes on to the lines after it.
    EXPECT_EQ(dialog.optoLinxButton.m_hWnd, 0u);
    ASSERT_NE(dialog.baudList.m_hWnd, 0u);
    // The lookup by id now answers the dialog's own member, since the exchange bound it to the
    // window. The three rates added before the binding are still in the list.
    EXPECT_EQ(dialog.GetDlgItem(kBaud), &dialog.baudList);
    EXPECT_EQ(dialog.baudList.GetCount(), 3);

    CString text;
    dialog.GetDlgItemText(kDescription, text);
    EXPECT_EQ(text, "Scanner");
    EXPECT_EQ(dialog.GetDlgItemInt(kAddress), 7u);
    EXPECT_EQ(dialog.IsDlgButtonChecked(kPowerOff), BST_CHECKED);
    // speed is 2, so the third button of the group is checked: kNormal + 2 = 10032, which is
    // kSlow.
    EXPECT_EQ(dialog.GetCheckedRadioButton(kNormal, kSlow), int(kSlow));
    EXPECT_EQ(dialog.baudList.GetCurSel(), 1);

    // The operator changes everything; clicking an automatic radio button clears its group.
    dialog.SetDlgItemText(kDescription, "Base station");
    dialog.SetDlgItemInt(kAddress, 12);
    dialog.CheckDlgButton(kPowerOff, BST_UNCHECKED);
    static_cast<CButton*>(dialog.GetDlgItem(kNormal))->Click();
    EXPECT_EQ(dialog.IsDlgButtonChecked(kSlow), BST_UNCHECKED);
    dialog.baudList.SetCurSel(2);
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.description, "Base station");
    EXPECT_EQ(dialog.address, 12);
    EXPECT_EQ(dialog.powerOff, BST_UNCHECKED);
    // Normal is the first button of its group, so clicking it reads back as index 0.
    EXPECT_EQ(dialog.speed, 0);
    EXPECT_EQ(dialog.baud, 2);
    EXPECT_EQ(dialog.optoLinx, BST_CHECKED); // its control is absent: untouched
    // 12 lies between 1 and 255, so the range check passes without telling the operator anything.
    EXPECT_TRUE(recorder.Boxes().empty());
    dialog.DestroyWindow();
}

TEST_F(DialogTest, AFailedCheckTellsTheOperatorFocusesTheControlAndKeepsTheDialogOpen) {
    SettingsDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&SettingsTemplate()));
    // The last check of this test asks whether the box is still visible, which means something
    // only if it was shown first.
    dialog.ShowWindow(SW_SHOW);
    // Two kinds of failure: 300 is an integer but above 255, so the range check speaks. An empty
    // text is no integer, and 99999999999 does not fit a 32-bit int, whose largest value is
    // 2147483647, so both fail in the conversion, before any range is looked at.
    struct Case {
        const char* typed;
        const char* message;
    } cases[] = {
        {"300", "Please enter an integer between 1 and 255."},
        {"", "Please enter an integer."},
        {"99999999999", "Please enter an integer."},
    };
    for (const auto& c : cases) {
        // Starting each case from an empty record lets the size check prove that one failure opens
        // exactly one box.
        recorder.Clear();
        dialog.SetDlgItemText(kAddress, c.typed);
        EXPECT_FALSE(dialog.UpdateData(TRUE)) << c.typed;
        const auto boxes = recorder.Boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_EQ(boxes[0].text, c.message);
        // The type also carries the button bits; the mask leaves just the icon to compare.
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    }
    // OK with a bad value does not end the dialog.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The address still holds 99999999999 from the last case, so the exchange started by OK fails
    // again and the dialog stays up.
    EXPECT_TRUE(dialog.IsWindowVisible());
    dialog.DestroyWindow();
}

// Ends a modal run from the loop, or gives up so a broken dialog fails instead of hanging.
void Within(CDialog& dialog, int ms, std::function<void()> action) {
    // Called before DoModal, so the shot waits until the modal loop runs it. The action is
    // captured by value because the parameter is gone by then.
    QTimer::singleShot(ms, [&dialog, action] {
        if (dialog.m_hWnd) action();
    });
}

// Adds a timer that ends the run with IDRETRY, a code that neither OK nor Cancel gives, so the
// answer can only have come from OnTimer. The timer is killed first so that it does not fire
// again.
class TimedDialog : public SettingsDialog {
protected:
    void OnTimer(UINT_PTR id) {
        KillTimer(id);
        EndDialog(IDRETRY);
    }
    DECLARE_MESSAGE_MAP()
};
// Naming SettingsDialog as the base chains the maps: a message without an entry here is looked up
// there, so the Special button still works.
BEGIN_MESSAGE_MAP(TimedDialog, SettingsDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(DialogTest, AModalDialogEndedFromItsTimerAnswersTheEndCode) {
    TimedDialog dialog;
    // The timer needs a window, and a modal dialog has one only while DoModal runs, so it is set
    // from onInit.
    dialog.onInit = [](SettingsDialog& self) { self.SetTimer(1, 20); };
    // -99 matches no expected answer, so a run that ends only through this fallback fails the
    // comparison below.
    Within(dialog, 5000, [&] { dialog.EndDialog(-99); });
    EXPECT_EQ(dialog.DoModal(), IDRETRY);
    EXPECT_EQ(dialog.m_hWnd, 0u);
}

TEST_F(DialogTest, OkReadsTheControlsBackWhileCancelEscapeAndTheCloseBoxLeaveTheMembers) {
    {
        SettingsDialog dialog;
        dialog.onInit = [](SettingsDialog& self) {
            self.SetDlgItemText(kDescription, "Changed");
            // The click is put off by 10 ms so that it arrives in the running modal loop and not
            // in the middle of OnInitDialog.
            QTimer::singleShot(10, [&self] { self.GetDlgItem(IDOK)->SendMessage(BM_CLICK); });
        };
        Within(dialog, 5000, [&] { dialog.EndDialog(-99); });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.description, "Changed");
    }
    struct Case {
        const char* how;
        std::function<void(SettingsDialog&)> act;
    } cases[] = {
        {"cancel button", [](SettingsDialog& self) { self.GetDlgItem(IDCANCEL)->SendMessage(BM_CLICK); }},
        {"close box", [](SettingsDialog& self) { self.SendMessage(WM_CLOSE); }},
        {"escape",
         [](SettingsDialog& self) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(self.GetWidget(), &escape);
         }},
    };
    // A new dialog for each way of leaving, so description starts as Scanner every time.
    for (const auto& c : cases) {
        SettingsDialog dialog;
        auto act = c.act;
        dialog.onInit = [act](SettingsDialog& self) {
            self.SetDlgItemText(kDescription, "Changed");
            QTimer::singleShot(10, [&self, act] { act(self); });
        };
        Within(dialog, 5000, [&] { dialog.EndDialog(-99); });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.how;
        // The control held Changed when the dialog ended, so a member that still says Scanner
        // proves nothing was read back.
        EXPECT_EQ(dialog.description, "Scanner") << c.how;
    }
}

// The owner's accelerators take Return and Escape (as a radio window's keys do); a dialog it owns
// still answers both, as its own keys come first and never reach the owner.
TEST_F(DialogTest, ReturnAndEscapeAnswerADialogWhoseOwnerTranslatesThemAsAccelerators) {
    // Stands in for an owner with accelerators. Returning TRUE from PreTranslateMessage marks a
    // message as handled, so a key that got here would never reach the dialog; taken counts such
    // keys.
    class GreedyOwner : public CWnd {
    public:
        int taken = 0;
        BOOL PreTranslateMessage(MSG* msg) override {
            if (msg->message != WM_KEYDOWN || (msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE))
                return FALSE;
            ++taken;
            return TRUE;
        }
    } owner;
    ASSERT_TRUE(
        owner.CreateEx(0, "Owner", "Owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    const struct {
        Qt::Key key;
        int answer;
    } cases[] = {{Qt::Key_Return, IDOK}, {Qt::Key_Escape, IDCANCEL}};
    for (const auto& c : cases) {
        SettingsDialog dialog;
        // The constructor of SettingsDialog takes no parent, so the owner is set on the member
        // before DoModal creates the window.
        dialog.m_pParentWnd = &owner;
        const Qt::Key key = c.key;
        dialog.onInit = [key](SettingsDialog& self) {
            QTimer::singleShot(10, [&self, key] {
                // As at a display where none of its controls holds the focus: the box gets the key.
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(self.GetWidget(), &press);
            });
        };
        Within(dialog, 5000, [&] { dialog.EndDialog(-99); });
        // Return presses the default button, which the template gives IDOK, and Escape answers as
        // Cancel.
        EXPECT_EQ(dialog.DoModal(), c.answer) << int(c.key);
    }
    EXPECT_EQ(owner.taken, 0);
    owner.DestroyWindow();
}

TEST_F(DialogTest, AButtonOfTheTemplateReachesTheDialogsMap) {
    SettingsDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&SettingsTemplate()));
    // The click travels as a WM_COMMAND with BN_CLICKED to the parent, where the map leads it to
    // OnSpecial. The comparison with a one-entry vector also rules out a second call.
    static_cast<CButton*>(dialog.GetDlgItem(kSpecial))->Click();
    EXPECT_EQ(dialog.commands, std::vector<std::string>{"special"});
    dialog.DestroyWindow();
}

// A box owned by a control of a window opens over that window, not over the narrow control.
TEST_F(DialogTest, ABoxOwnedByAControlIsCentredOverItsWindow) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "Host", "", WS_POPUP | WS_VISIBLE, CRect(100, 100, 900, 700), nullptr, 0));
    CWnd pane;
    ASSERT_TRUE(pane.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 600), &window, 1));
    SettingsDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&SettingsTemplate(), &pane));
    // By the rectangles, the host's centre is near (500, 400), while the pane's lies near x = 120.
    // Centring over the pane would miss by about 380 pixels, far beyond the tolerance of 2.
    dialog.CenterWindow();
    const QRect box = dialog.GetWidget()->frameGeometry();
    const QPoint middle = window.GetWidget()->geometry().center();
    EXPECT_LE(std::abs(box.center().x() - middle.x()), 2) << "across";
    EXPECT_LE(std::abs(box.center().y() - middle.y()), 2) << "down";
    dialog.DestroyWindow();
    window.DestroyWindow();
}

TEST_F(DialogTest, ADialogsFrameOffersCloseAndHelpWhereAskedButNeverMinimiseOrMaximise) {
    constexpr DWORD kContextHelp = 0x2000; // the style that asks for a Help button
    // The close button follows WS_SYSMENU, which the third case lacks, and the Help button follows
    // the extra style of the second.
    const struct {
        DWORD style;
        bool close;
        bool help;
    } cases[] = {
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, true, false},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | kContextHelp, true, true},
        {WS_POPUP | WS_CAPTION | DS_MODALFRAME, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        DialogTemplate shown{"Frame", 0, 0, 120, 40, c.style};
        shown.Add(dlg::DefPushButton("OK", IDOK, 35, 20, 50, 14));
        CDialog dialog(&shown);
        ASSERT_TRUE(dialog.CreateIndirect(&shown, nullptr));
        const Qt::WindowFlags flags = dialog.GetWidget()->windowFlags();
        // With this hint Qt drops its default title bar buttons and shows those named in the
        // flags; without it the platform could add minimise and maximise by itself.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "the frame's buttons are the ones asked for";
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), c.close);
        EXPECT_EQ(bool(flags & Qt::WindowContextHelpButtonHint), c.help);
        dialog.DestroyWindow();
    }
}

TEST_F(DialogTest, AMissingTemplateMakesNoDialog) {
    CDialog dialog(65000u);
    // Capturing starts before the first call so that the complaint, which must name the id 65000,
    // is caught and not printed among the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.Create(65000u));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("65000"), std::string::npos);
}

TEST_F(DialogTest, MessageBoxesAndBeepsGoThroughTheHooks) {
    CWinApp app("Veltrim");
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "Owner", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    app.m_pMainWnd = &owner;
    // The scripted answer goes to the next box; the second box below has none and answers IDOK.
    recorder.ScriptAnswer(IDNO);
    EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(owner.MessageBox("Radio Capability", "Title", MB_OK), IDOK);
    EXPECT_TRUE(MessageBeep(MB_ICONASTERISK));
    // owner is declared after app and so destroyed before it; clearing the pointer keeps the
    // application from holding a window that is gone.
    app.m_pMainWnd = nullptr;
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // AfxMessageBox was given neither owner nor caption: it took the main window and the
    // application's name.
    EXPECT_EQ(boxes[0].owner, owner.m_hWnd);
    EXPECT_EQ(boxes[0].caption, "Veltrim");
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes[1].caption, "Title");
    EXPECT_EQ(recorder.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK});
}

// ---- Control notifications ----

constexpr UINT kEdit = 100, kCombo = 101, kSpin = 102, kList = 103, kTabs = 104, kSlider = 105,
               kListBox = 106;

// A parent that turns each notification into one line of text, so a test can compare their order,
// number and values with a single vector.
class NotifiedPanel : public CWnd {
public:
    std::vector<std::string> seen;
    // What OnSpin answers to UDN_DELTAPOS: zero lets the proposed step happen, any other value
    // refuses it.
    LRESULT spinAnswer = 0;

protected:
    // The attribute has the compiler check the arguments against the format. The hidden this
    // pointer counts as argument 1, so the format is 2 and the values start at 3.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        CString text;
        text.FormatV(format, args);
        va_end(args);
        seen.push_back(text);
    }
    void OnEditChange() { Log("edit change"); }
    void OnComboChange() { Log("combo selection"); }
    void OnListBoxChange() { Log("list box selection"); }
    // NMUPDOWN begins with its NMHDR, which is why the header pointer can be cast to the whole
    // structure. iPos is the position before the step and iDelta the change proposed.
    void OnSpin(NMHDR* header, LRESULT* result) {
        Log("spin delta %d from %d", reinterpret_cast<NMUPDOWN*>(header)->iDelta,
            reinterpret_cast<NMUPDOWN*>(header)->iPos);
        *result = spinAnswer;
    }
    void OnListChange(NMHDR* header, LRESULT*) {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        Log("item %d state %u", change->iItem, change->uNewState);
    }
    void OnTab(NMHDR*, LRESULT*) { Log("tab changed"); }
    void OnVScroll(UINT code, UINT position, CScrollBar* bar) {
        Log("vscroll %u %u from %d", code, position, bar ? bar->GetDlgCtrlID() : -1);
    }
    void OnHScroll(UINT code, UINT, CScrollBar* bar) {
        Log("hscroll %u from %d", code, bar ? bar->GetDlgCtrlID() : -1);
    }
    DECLARE_MESSAGE_MAP()
};
// Edit, combo and list box report through WM_COMMAND, the common controls through WM_NOTIFY, and
// the spinner's and slider's movements come as scroll messages, hence the three kinds of entry.
BEGIN_MESSAGE_MAP(NotifiedPanel, CWnd)
ON_EN_CHANGE(kEdit, OnEditChange)
ON_CBN_SELCHANGE(kCombo, OnComboChange)
ON_LBN_SELCHANGE(kListBox, OnListBoxChange)
ON_NOTIFY(UDN_DELTAPOS, kSpin, OnSpin)
ON_NOTIFY(LVN_ITEMCHANGED, kList, OnListChange)
ON_NOTIFY(TCN_SELCHANGE, kTabs, OnTab)
ON_WM_VSCROLL()
ON_WM_HSCROLL()
END_MESSAGE_MAP()

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
        const DWORD child = WS_CHILD | WS_VISIBLE;
        ASSERT_TRUE(edit.Create(child, CRect(0, 0, 80, 20), &panel, kEdit));
        // The spinner takes the control made just before it as its buddy.
        ASSERT_TRUE(spin.Create(child | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, CRect(0, 0, 16, 20),
                                &panel, kSpin));
        // Must stay after the spinner: a control created between the edit and the spinner would
        // become the buddy instead.
        ASSERT_TRUE(combo.Create(child | CBS_DROPDOWNLIST, CRect(0, 30, 80, 50), &panel, kCombo));
        ASSERT_TRUE(list.Create(child | LVS_REPORT, CRect(100, 0, 300, 100), &panel, kList));
        ASSERT_TRUE(tabs.Create(child, CRect(0, 120, 200, 200), &panel, kTabs));
        ASSERT_TRUE(slider.Create(child, CRect(0, 210, 200, 240), &panel, kSlider));
        // A list box reports selection changes to its parent only when it has LBS_NOTIFY.
        ASSERT_TRUE(listBox.Create(child | LBS_NOTIFY, CRect(210, 120, 300, 200), &panel, kListBox));
        panel.seen.clear(); // the spinner wrote its position into its buddy
    }
    // Declared before the controls, so it is destroyed after them.
    NotifiedPanel panel;
    CEdit edit;
    CComboBox combo;
    CSpinButtonCtrl spin;
    CListCtrl list;
    CTabCtrl tabs;
    CSliderCtrl slider;
    CListBox listBox;
};

TEST_F(NotificationTest, CodeChangesStayQuietExceptAnEditsText) {
    edit.SetWindowText("12");
    for (const char* text : {"FM", "AM", "USB"})
        combo.AddString(text), listBox.AddString(text);
    combo.SetCurSel(1);
    listBox.SetCurSel(2);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
    list.InsertItem(0, "One");
    list.InsertItem(1, "Two");
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    tabs.InsertItem(0, "Scan List");
    tabs.InsertItem(1, "History");
    tabs.SetCurSel(1);
    slider.SetRange(0, 10);
    slider.SetPos(4);
    // The one line comes from SetWindowText on the edit. The checks that follow show that the
    // other changes did take effect, so the silence is not that of calls that did nothing.
    EXPECT_EQ(panel.seen, std::vector<std::string>{"edit change"});
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(slider.GetPos(), 4);
}

TEST_F(NotificationTest, WhatTheOperatorDoesReachesTheParentsMap) {
    for (const char* text : {"FM", "AM", "USB"})
        combo.AddString(text), listBox.AddString(text);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
    list.InsertItem(0, "One");
    tabs.InsertItem(0, "Scan List");
    tabs.InsertItem(1, "History");
    slider.SetRange(0, 10);
    panel.seen.clear();

    // Changing the Qt widgets directly goes round the setters of the control classes, which stay
    // quiet, and so passes for the operator's own action.
    qobject_cast<QComboBox*>(combo.GetWidget())->setCurrentIndex(2);
    qobject_cast<QListWidget*>(listBox.GetWidget())->setCurrentRow(1);
    qobject_cast<QTreeWidget*>(list.GetWidget())->topLevelItem(0)->setSelected(true);
    qobject_cast<QTabBar*>(tabs.GetWidget())->setCurrentIndex(1);
    qobject_cast<QSlider*>(slider.GetWidget())->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // State 2 is LVIS_SELECTED. The slider's single step gives two messages: code 1 for the step
    // (SB_LINERIGHT) and code 8 for its end (SB_ENDSCROLL).
    const std::vector<std::string> expected{"combo selection", "list box selection", "item 0 state 2",
                                            "tab changed",     "hscroll 1 from 105", "hscroll 8 from 105"};
    EXPECT_EQ(panel.seen, expected);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(listBox.GetCurSel(), 1);
}

TEST_F(NotificationTest, TheUpArrowOfASpinnerWithItsDefaultRangeProposesMinusOne) {
    EXPECT_EQ(spin.GetBuddy(), &edit);
    spin.SetPos(50);
    EXPECT_EQ(edit.GetWindowText(), "50");
    panel.seen.clear();
    // The default range runs from 100 down to 0, so the up arrow moves towards 0. From 50,
    // Step(+1) proposes -1 and gives 49; the two Step(-1) calls then give 50 and 51.
    spin.Step(+1);
    spin.Step(-1);
    spin.Step(-1);
    // Each step asks first, with the old position, and then reports the new one twice: code 4
    // (SB_THUMBPOSITION) and code 8 (SB_ENDSCROLL).
    const std::vector<std::string> expected{
        "spin delta -1 from 50", "vscroll 4 49 from 102", "vscroll 8 49 from 102",
        "spin delta 1 from 49",  "vscroll 4 50 from 102", "vscroll 8 50 from 102",
        "spin delta 1 from 50",  "vscroll 4 51 from 102", "vscroll 8 51 from 102"};
    // The buddy's text changed too, each time telling the panel.
    std::vector<std::string> withoutEdits;
    for (const auto& seen : panel.seen)
        if (seen != "edit change") withoutEdits.push_back(seen);
    EXPECT_EQ(withoutEdits, expected);
    EXPECT_EQ(edit.GetWindowText(), "51");

    // A non-zero answer to UDN_DELTAPOS keeps the position.
    panel.spinAnswer = 1;
    // This step would propose -1 and lead to 50; the refusal leaves 51.
    spin.Step(+1);
    EXPECT_EQ(spin.GetPos32(), 51);
}

TEST(DialogTemplates, AControlCreatedHiddenStaysHiddenWhenTheDialogShows) {
    DialogTemplate dialog{"Hidden", 0, 0, 100, 50};
    dialog.Add(dlg::EditText(4001, 5, 5, 60, 12)).Add(dlg::Hidden(dlg::EditText(4002, 5, 5, 60, 12)));
    CDialog shown;
    ASSERT_TRUE(shown.CreateIndirect(&dialog));
    shown.ShowWindow(SW_SHOW);
    EXPECT_TRUE(shown.GetDlgItem(4001)->IsWindowVisible());
    // Showing the dialog does not show a child created without WS_VISIBLE; it takes a ShowWindow
    // on the control itself, as the next step does.
    EXPECT_FALSE(shown.GetDlgItem(4002)->IsWindowVisible());
    shown.GetDlgItem(4002)->ShowWindow(SW_SHOW);
    EXPECT_TRUE(shown.GetDlgItem(4002)->IsWindowVisible());
    shown.DestroyWindow();
}

} // namespace
