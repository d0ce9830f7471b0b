// The screenshot harness: a demo dialog against its golden; a changed window fails with the
// actual and diff images written, a pixel or two of difference passes, a missing golden fails
// and says how to make it.
#include "mfc/tests/ui_environment.h"
#include "testing/ui/screenshot.h"

#include "mfc/common_controls.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// The template is built once, on the first call, and the reference stays good for the rest of the
// run. The three radio buttons need consecutive ids, 2002 to 2004, because the dialog checks one
// of them by range.
const DialogTemplate& DemoTemplate() {
    static const DialogTemplate demo = [] {
        DialogTemplate dialog{"Radio Settings", 0, 0, 220, 130};
        dialog.Add(dlg::LText("Description:", IDC_STATIC, 7, 9, 50, 8))
            .Add(dlg::EditText(2001, 60, 7, 150, 12))
            .Add(dlg::GroupBox("Speed", IDC_STATIC, 7, 25, 100, 55))
            .Add(dlg::RadioButton("Normal", 2002, 14, 37, 60, 10, WS_GROUP))
            .Add(dlg::RadioButton("Fast", 2003, 14, 50, 60, 10))
            .Add(dlg::RadioButton("Slow", 2004, 14, 63, 60, 10))
            .Add(dlg::CheckBox("Power off after use", 2005, 115, 30, 95, 10))
            .Add(dlg::ComboBox(2006, 115, 45, 95, 60))
            .Add(dlg::LText("Minimum lockup time before resuming the scan (msec):", IDC_STATIC, 115, 64, 95,
                            8))
            .Add(dlg::DefPushButton("OK", IDOK, 105, 110, 50, 14))
            .Add(dlg::PushButton("Cancel", IDCANCEL, 163, 110, 50, 14));
        return dialog;
    }();
    return demo;
}

// The constructor creates, fills and shows the window, so a test can capture it as soon as the
// object exists. The contents are constants, because the golden needs the same picture on each
// run.
class DemoDialog : public CDialog {
public:
    DemoDialog() {
        CreateIndirect(&DemoTemplate());
        SetDlgItemText(2001, "AR8200 on COM3");
        CheckRadioButton(2002, 2004, 2003);
        // The cast holds because the template makes 2006 a combo box. The entry has to be added
        // before SetCurSel(0) can select it.
        static_cast<CComboBox*>(GetDlgItem(2006))->AddString("9600 baud");
        static_cast<CComboBox*>(GetDlgItem(2006))->SetCurSel(0);
        ShowWindow(SW_SHOWNA);
    }
    ~DemoDialog() override { DestroyWindow(); }
};

TEST(Screenshot, DemoDialogMatchesItsGolden) {
    DemoDialog dialog;
    ExpectScreenshot(dialog.GetWidget(), "demo_dialog");
}

TEST(Screenshot, AChangedWindowFailsAndLeavesActualAndDiff) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string goldens = folder.path().toStdString() + "/goldens";
    const std::string output = folder.path().toStdString() + "/out";
    DemoDialog dialog;
    qputenv("UPDATE_GOLDENS", "1");
    CompareScreenshot(dialog.GetWidget(), "demo", goldens, output);
    // Cleared at once, so that the calls below compare with the golden just written instead of
    // writing it again.
    qunsetenv("UPDATE_GOLDENS");
    ASSERT_TRUE(QFile::exists(QString::fromStdString(goldens + "/demo.png")));

    // The same window, and the golden with two stray pixels: both pass.
    CompareScreenshot(dialog.GetWidget(), "demo", goldens, output);
    QImage touched(QString::fromStdString(goldens + "/demo.png"));
    touched.setPixel(3, 3, qRgb(255, 0, 255));
    touched.setPixel(5, 40, qRgb(0, 255, 0));
    touched.save(QString::fromStdString(goldens + "/demo.png"));
    CompareScreenshot(dialog.GetWidget(), "demo", goldens, output);
    // Has to be checked before the failing comparison further down, which writes a diff under this
    // same name.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(output + "/demo.diff.png")));

    dialog.SetDlgItemText(2001, "IC-R8500 on COM4, a different radio");
    // The macro swallows the expected failure and itself fails unless exactly one failure with
    // this text was raised.
    EXPECT_NONFATAL_FAILURE(CompareScreenshot(dialog.GetWidget(), "demo", goldens, output), "pixels differ");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(output + "/demo.actual.png")));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(output + "/demo.diff.png")));

    // Just "demo" was written to the goldens folder, so this name has no golden there.
    EXPECT_NONFATAL_FAILURE(CompareScreenshot(dialog.GetWidget(), "missing", goldens, output),
                            "UPDATE_GOLDENS=1");
}

} // namespace
