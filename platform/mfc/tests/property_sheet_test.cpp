// Property sheets and wizards walked as an operator would: tabs by click and Ctrl+Tab, a page
// that refuses to be left, Apply, OK by Enter and Cancel by Escape; a wizard through Next, Back
// and Finish with a page skipped by the id its OnWizardNext answers.
#include "ui_environment.h"

#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/property_sheet.h"
#include "mfc/tab_ctrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT kStation = 5001, kSquelch = 5002, kSkipAudio = 5003;
constexpr UINT kRadioPage = 6001, kAudioPage = 6002, kDonePage = 6003;

DialogTemplate PageTemplate(const char* caption, UINT id) {
    DialogTemplate page{caption, 0, 0, 180, 60, WS_CHILD | DS_CONTROL};
    page.Add(dlg::LText("Value:", IDC_STATIC, 7, 9, 40, 8)).Add(dlg::EditText(id, 50, 7, 100, 12));
    if (id == kStation) page.Add(dlg::CheckBox("Skip the audio page", kSkipAudio, 7, 30, 100, 10));
    return page;
}

std::vector<std::string> calls;

// Records its calls; refuses to be left while its edit is empty.
class Page : public CPropertyPage {
public:
    Page(const DialogTemplate* dialog, std::string name, UINT edit)
        : CPropertyPage(dialog), name_(std::move(name)), edit_(edit) {}
    CString value;
    LRESULT nextAnswer = 0;

    BOOL OnInitDialog() override { return Note("init"), CPropertyPage::OnInitDialog(); }
    BOOL OnSetActive() override { return Note("set"), CPropertyPage::OnSetActive(); }
    BOOL OnKillActive() override {
        Note("kill");
        CString text;
        GetDlgItemText(int(edit_), text);
        if (text.IsEmpty()) return FALSE;
        return CPropertyPage::OnKillActive();
    }
    BOOL OnApply() override { return Note("apply"), CPropertyPage::OnApply(); }
    void OnReset() override { Note("reset"); }
    LRESULT OnWizardNext() override {
        Note("next");
        if (IsDlgButtonChecked(int(kSkipAudio)) == BST_CHECKED) return LRESULT(kDonePage);
        return nextAnswer;
    }
    LRESULT OnWizardBack() override { return Note("back"), CPropertyPage::OnWizardBack(); }
    BOOL OnWizardFinish() override { return Note("finish"), CPropertyPage::OnWizardFinish(); }

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, int(edit_), value); }

private:
    void Note(const char* what) { calls.push_back(name_ + " " + what); }
    std::string name_;
    UINT edit_;
};

struct Fixture : ::testing::Test {
    DialogTemplate radio = PageTemplate("Radio", kStation);
    DialogTemplate audio = PageTemplate("Audio", kSquelch);
    DialogTemplate done = PageTemplate("Done", 5004);
    void SetUp() override { calls.clear(); }
};

void ClickTab(QTabBar* bar, int index) {
    const QPoint at = bar->tabRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
}

void Key(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(to, &press);
}

using FixtureSheet = Fixture;

TEST_F(FixtureSheet, TabsSwitchPagesUnlessThePageRefusesAndApplyReachesEveryPageMade) {
    Page first(&radio, "radio", kStation), second(&audio, "audio", kSquelch);
    first.value = "WX1";
    CPropertySheet sheet("Options");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    ASSERT_TRUE(sheet.Create());
    EXPECT_EQ(calls, (std::vector<std::string>{"radio init", "radio set"}));
    EXPECT_FALSE(second.m_hWnd) << "a page is made when first shown";
    auto* bar = qobject_cast<QTabBar*>(sheet.GetTabControl()->GetWidget());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(1), "Audio");
    EXPECT_FALSE(sheet.GetDlgItem(int(ID_APPLY_NOW))->IsWindowEnabled());

    // The operator empties the station and clicks the other tab: the page refuses.
    first.SetDlgItemText(int(kStation), "");
    calls.clear();
    ClickTab(bar, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"radio kill"}));

    first.SetDlgItemText(int(kStation), "WX2");
    calls.clear();
    ClickTab(bar, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(first.value, "WX2") << "leaving a page reads its controls back";
    EXPECT_EQ(calls, (std::vector<std::string>{"radio kill", "audio init", "audio set"}));
    EXPECT_TRUE(second.IsWindowVisible());
    EXPECT_FALSE(first.IsWindowVisible());

    // Ctrl+Tab wraps round to the first page.
    second.SetDlgItemText(int(kSquelch), "3");
    Key(second.GetDlgItem(int(kSquelch))->GetWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);

    second.SetModified();
    EXPECT_TRUE(sheet.GetDlgItem(int(ID_APPLY_NOW))->IsWindowEnabled());
    calls.clear();
    EXPECT_TRUE(sheet.PressButton(PSBTN_APPLYNOW));
    EXPECT_EQ(calls, (std::vector<std::string>{"radio kill", "radio apply", "audio apply"}));
    EXPECT_FALSE(sheet.GetDlgItem(int(ID_APPLY_NOW))->IsWindowEnabled());
    sheet.DestroyWindow();
}

TEST_F(FixtureSheet, EnterIsOkAndEscapeIsCancelForTheWholeSheet) {
    struct Case {
        int key;
        INT_PTR result;
        std::vector<std::string> ending;
    };
    for (const Case& c : {Case{Qt::Key_Return, IDOK, {"radio kill", "radio apply"}},
                          Case{Qt::Key_Escape, IDCANCEL, {"radio reset"}}}) {
        calls.clear();
        Page first(&radio, "radio", kStation), second(&audio, "audio", kSquelch);
        CPropertySheet sheet("Options");
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        QTimer::singleShot(0, [&] {
            first.SetDlgItemText(int(kStation), "WX9");
            calls.clear();
            Key(first.GetDlgItem(int(kStation))->GetWidget(), c.key);
        });
        QTimer::singleShot(5000, [&] {
            if (sheet.m_hWnd) sheet.EndDialog(-99);
        });
        EXPECT_EQ(sheet.DoModal(), c.result);
        EXPECT_EQ(calls, c.ending);
        EXPECT_EQ(first.value, c.result == IDOK ? "WX9" : "");
    }
}

TEST_F(FixtureSheet, WizardWalksByNextBackAndFinishAndSkipsByTheAnsweredId) {
    Page first(&radio, "radio", kStation), second(&audio, "audio", kSquelch), last(&done, "done", 5004);
    first.m_nIDTemplate = kRadioPage, second.m_nIDTemplate = kAudioPage, last.m_nIDTemplate = kDonePage;
    CPropertySheet wizard("New radio");
    wizard.AddPage(&first);
    wizard.AddPage(&second);
    wizard.AddPage(&last);
    wizard.SetWizardMode();
    std::vector<std::string> seen;
    auto buttons = [&] {
        std::string state;
        for (UINT id : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH}) {
            CWnd* button = wizard.GetDlgItem(int(id));
            state += !button->IsWindowVisible() ? '-' : button->IsWindowEnabled() ? 'E' : 'd';
        }
        return state;
    };
    QTimer::singleShot(0, [&] {
        seen.push_back(std::to_string(wizard.GetActiveIndex()) + buttons());
        // Next with the page's edit empty: the page refuses to be left.
        wizard.PressButton(PSBTN_NEXT);
        seen.push_back(std::to_string(wizard.GetActiveIndex()) + buttons());
        first.SetDlgItemText(int(kStation), "WX1");
        Key(first.GetDlgItem(int(kStation))->GetWidget(), Qt::Key_Return); // Enter: Next
        seen.push_back(std::to_string(wizard.GetActiveIndex()) + buttons());
        wizard.PressButton(PSBTN_BACK);
        seen.push_back(std::to_string(wizard.GetActiveIndex()) + buttons());
        // Skips the audio page by naming the last one's template.
        first.CheckDlgButton(int(kSkipAudio), BST_CHECKED);
        static_cast<CButton*>(wizard.GetDlgItem(int(ID_WIZNEXT)))->Click();
        seen.push_back(std::to_string(wizard.GetActiveIndex()) + buttons());
        last.SetDlgItemText(5004, "done");
        static_cast<CButton*>(wizard.GetDlgItem(int(ID_WIZFINISH)))->Click();
    });
    QTimer::singleShot(5000, [&] {
        if (wizard.m_hWnd) wizard.EndDialog(-99);
    });
    EXPECT_EQ(wizard.DoModal(), INT_PTR(ID_WIZFINISH));
    EXPECT_EQ(seen, (std::vector<std::string>{"0dE-", "0dE-", "1EE-", "0dE-", "2E-E"}));
    EXPECT_EQ(last.value, "done");
    EXPECT_EQ(first.value, "WX1");
    EXPECT_FALSE(std::count(calls.begin(), calls.end(), "audio init") > 1);
}

TEST_F(FixtureSheet, AWizardPageWithNothingToTypeIntoGivesTheFocusToNext) {
    DialogTemplate note{"Note", 0, 0, 180, 60, WS_CHILD | DS_CONTROL};
    note.Add(dlg::LText("Nothing to fill in here.", IDC_STATIC, 7, 9, 160, 8));
    Page first(&radio, "radio", kStation);
    CPropertyPage second(&note);
    CPropertySheet wizard("New radio");
    wizard.AddPage(&first);
    wizard.AddPage(&second);
    wizard.SetWizardMode();
    QWidget* focus = nullptr;
    QWidget* finish = nullptr;
    QTimer::singleShot(0, [&] {
        first.SetDlgItemText(int(kStation), "WX1");
        wizard.PressButton(PSBTN_NEXT);
        // Where the focus is when the sheet is the active window: not on the page left behind,
        // where Enter would reach whichever button the focus fell to.
        focus = wizard.GetWidget()->focusWidget();
        finish = wizard.GetDlgItem(int(ID_WIZFINISH))->GetWidget();
        wizard.EndDialog(IDCANCEL);
    });
    QTimer::singleShot(5000, [&] {
        if (wizard.m_hWnd) wizard.EndDialog(-99);
    });
    wizard.DoModal();
    EXPECT_NE(focus, nullptr);
    EXPECT_EQ(focus, finish) << "the last page's Finish";
}

} // namespace
