// The template lint finds each fault it is there for and passes a sound template, group boxes
// around controls and hidden alternatives included.
#include "mfc/tests/ui_environment.h"
#include "testing/ui/template_lint.h"

#include "mfc/controls.h"
#include "mfc/dialog.h"
#include "mfc/gdi.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

// Returns a fresh copy that a case may spoil. Fields 1001 and 1002 fill the same rectangle, which
// passes because 1002 is hidden. The strip at y 100 is free from x 12 up to the OK button at x 90,
// so a case can put a control there without an overlap.
DialogTemplate Sound() {
    DialogTemplate dialog{"Sound", 0, 0, 200, 120};
    dialog.Add(dlg::GroupBox("Port", IDC_STATIC, 5, 5, 190, 60))
        .Add(dlg::LText("Port:", IDC_STATIC, 12, 20, 40, 8))
        .Add(dlg::EditText(1001, 55, 18, 60, 12))
        .Add(dlg::Hidden(dlg::EditText(1002, 55, 18, 60, 12)))
        .Add(dlg::CheckBox("RTS/CTS", 1003, 12, 40, 60, 10))
        .Add(dlg::LText("A longer note that wraps over the two lines it has been given here.", IDC_STATIC, 12,
                        70, 120, 20))
        .Add(dlg::DefPushButton("OK", IDOK, 90, 100, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 145, 100, 50, 14));
    return dialog;
}

TEST(TemplateLint, PassesASoundTemplateAndAForm) {
    for (const std::string& problem : LintDialogTemplate(Sound()))
        ADD_FAILURE() << problem;
    // No positions are given here, so it is the layout made by dlg::Form that gets linted.
    const DialogTemplate form = dlg::Form(
        "Form",
        {dlg::Field("Speed:", dlg::EditText(1001)), dlg::Group("Flow", {dlg::CheckBox("XON/XOFF", 1002)}),
         dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)})});
    for (const std::string& problem : LintDialogTemplate(form))
        ADD_FAILURE() << problem;
}

TEST(TemplateLint, FindsDuplicateIdsOverlapsAndTextThatDoesNotFit) {
    // The fault only labels failure messages; the control is added to Sound(), and expected is a
    // part of the one problem line that must come back.
    struct Case {
        const char* fault;
        DialogControlTemplate control;
        const char* expected;
    };
    // Each control is placed to break one rule alone. "overlap" spans x 100 to 140 and y 20 to 30
    // and so crosses field 1001, which ends at x 115. "beyond a group's frame" ends at x 210 while
    // the group ends at 195. "under a group's title" starts at y 7, too close to the group's top
    // at 5.
    const Case cases[] = {
        {"duplicate id", dlg::CheckBox("Echo", 1003, 12, 100, 40, 10),
         "control 1003 \"Echo\" has the id of control 1003"},
        {"overlap", dlg::CheckBox("Echo", 1010, 100, 20, 40, 10), "control 1001 overlaps control 1010"},
        {"under a group's title", dlg::CheckBox("Echo", 1016, 12, 7, 60, 10),
         "control 1016 \"Echo\" is clipped by the group box"},
        {"beyond a group's frame", dlg::CheckBox("Echo", 1017, 170, 52, 40, 10),
         "control 1017 \"Echo\" is clipped by the group box"},
        {"browse button apart", dlg::PushButton("...", 1018, 12, 100, 16, 14),
         "control 1018 \"...\" is not beside"},
        {"button text", dlg::PushButton("Apply the settings now", 1011, 12, 100, 50, 14), "control 1011"},
        {"check box text", dlg::CheckBox("Resume scanning after the delay", 1012, 12, 100, 60, 10),
         "control 1012"},
        {"one-line static", dlg::LText("Minimum lockup time (msec):", 1013, 12, 100, 40, 8), "control 1013"},
        {"wrapping static",
         dlg::LText("A note far too long for the little box it has been given to wrap in.", 1014, 140, 20, 50,
                    16),
         "control 1014"},
        {"group caption", dlg::GroupBox("Receiver audio and squelch settings", 1015, 140, 40, 50, 20),
         "control 1015"},
    };
    for (const Case& c : cases) {
        DialogTemplate dialog = Sound();
        dialog.Add(c.control);
        const auto problems = LintDialogTemplate(dialog);
        // A second problem would mean that the control breaks another rule as well, or that one
        // fault is reported twice. The assertion also keeps front() below from running on an empty
        // list.
        ASSERT_EQ(problems.size(), 1u) << c.fault << (problems.empty() ? "" : ": " + problems.back());
        // Looks for a part of the line, so the measured pixel sizes are not pinned.
        EXPECT_NE(problems.front().find(c.expected), std::string::npos)
            << c.fault << ": " << problems.front();
    }
}

TEST(TemplateLint, FindsAFormTooLargeForTheScreenAndAListNarrowerThanItsEntries) {
    // The explicit width of 600 is what pushes this form past the screen; the note further down
    // gives no width and can wrap.
    const DialogTemplate wide = dlg::Form("Wide", {dlg::Line({dlg::LText("Port", IDC_STATIC, 0, 0, 600)}),
                                                   dlg::Buttons({dlg::DefPushButton("OK", IDOK)})});
    const auto problems = LintDialogTemplate(wide);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems.front().find("the form is"), std::string::npos) << problems.front();

    // A form's note wraps at the form's width instead.
    const DialogTemplate noted = dlg::Form(
        "Noted",
        {dlg::LText(std::string(40, 'x') + " and a note that goes on for far longer than any form is "
                                           "wide, so that it must wrap over several lines to be read.",
                    IDC_STATIC),
         dlg::Buttons({dlg::DefPushButton("OK", IDOK)})});
    for (const std::string& problem : LintDialogTemplate(noted))
        ADD_FAILURE() << problem;

    // A list is filled once the dialog is up: the window's lint reads its entries.
    DialogTemplate listed{"Listed", 0, 0, 120, 60};
    // The list is 40 units wide, too narrow for the entry added below. The template holds no
    // entries, so linting it alone could not show this.
    listed.Add(dlg::ComboBox(1001, 7, 7, 40, 60, CBS_DROPDOWNLIST | WS_TABSTOP))
        .Add(dlg::DefPushButton("OK", IDOK, 63, 40, 50, 14));
    CDialog host;
    ASSERT_TRUE(host.CreateIndirect(&listed));
    host.ShowWindow(SW_SHOWNA);
    static_cast<CComboBox*>(host.GetDlgItem(1001))->AddString("Wave file, single play");
    const auto filled = LintDialogWindow(host);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_NE(filled.front().find("control 1001 entries need"), std::string::npos) << filled.front();
    host.DestroyWindow();
}

// Both buttons carry the same caption, at widths 50 and 100, so the same picture leaves the first
// too narrow and the second with room to spare.
TEST(TemplateLint, APictureBesideAButtonsCaptionTakesItsRoom) {
    DialogTemplate form{"Pictured", 0, 0, 160, 60};
    form.Add(dlg::PushButton("Zoom Normal", 1001, 7, 7, 50, 14))
        .Add(dlg::PushButton("Zoom Normal", 1002, 7, 25, 100, 14))
        .Add(dlg::DefPushButton("OK", IDOK, 103, 42, 50, 14));
    CDialog host;
    ASSERT_TRUE(host.CreateIndirect(&form));
    host.ShowWindow(SW_SHOWNA);
    // Shows that both captions fit without a picture, so the problem found later must come from
    // the picture. The second lint and its front() run only when the expectation fails, when the
    // list is not empty.
    EXPECT_TRUE(LintDialogWindow(host).empty()) << LintDialogWindow(host).front();
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The handle below is made from this object's address, so the icon has to live until the lint
    // is done.
    const QIcon icon(QPixmap::fromImage(picture));
    for (UINT id : {1001, 1002})
        host.GetDlgItem(int(id))->SendMessage(BM_SETIMAGE, IMAGE_ICON, LPARAM(HandleFromIcon(&icon)));
    const auto problems = LintDialogWindow(host);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems.front().find("control 1001"), std::string::npos) << problems.front();
    host.DestroyWindow();
}

TEST(TemplateLint, EscapeClosesADialogWithoutACancelButton) {
    DialogTemplate onlyOk{"Only OK", 0, 0, 120, 40};
    // There is no IDCANCEL control, so an empty result means that Escape closed the dialog without
    // one.
    onlyOk.Add(dlg::DefPushButton("OK", IDOK, 63, 20, 50, 14));
    for (const std::string& problem : LintDialogTemplate(onlyOk))
        ADD_FAILURE() << problem;
}

} // namespace
