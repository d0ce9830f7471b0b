// Busy periods show the busy note over the caller's window: titled, its line changed as the
// work goes on, closed at the end; nested periods share one note, and an end without a start
// does nothing.
#include "mfc/tests/ui_environment.h"
#include "testing/ui/template_lint.h"

#include "dravik/scan_app.h"
#include "dravik/ui/busy_period_dialog.h"
#include "mfc/resources.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The shown busy notes: their titles and the text of their line.
std::vector<std::pair<QString, QString>> ShownNotes() {
    std::vector<std::pair<QString, QString>> notes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) continue;
        CWnd* window = CWnd::FromWidget(widget);
        auto* note = dynamic_cast<CBusyPeriodDialog*>(window);
        if (note) notes.emplace_back(widget->windowTitle(), QString::fromStdString(note->GetText()));
    }
    return notes;
}

class BusyPeriodTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallBusyPeriodDialog();
        app_ = CScanApp::GetScanApp();
    }
    void TearDown() override {
        app_->Logout(2);
        CScanApp::s_busyPeriodDialog = nullptr;
    }
    CScanApp* app_ = nullptr;
};

TEST_F(BusyPeriodTest, TheNoteShowsTitleAndTextFollowsTheWorkAndClosesAtTheEnd) {
    app_->BusyPeriodStart(0, IDD_BUSY_PERIOD, "Scanning Files", "");
    using Notes = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(ShownNotes(), (Notes{{"Scanning Files", ""}}));
    EXPECT_TRUE(app_->InBusyPeriod());
    app_->BusyPeriodText("Scanning metro.qxs... please wait.");
    EXPECT_EQ(ShownNotes(), (Notes{{"Scanning Files", "Scanning metro.qxs... please wait."}}));

    // A nested period retitles the same note and needs its own end.
    app_->BusyPeriodStart(0, IDD_BUSY_PERIOD, "Reading", "one");
    EXPECT_EQ(ShownNotes(), (Notes{{"Reading", "one"}}));
    app_->BusyPeriodEnd();
    EXPECT_EQ(ShownNotes().size(), 1u);
    app_->BusyPeriodEnd();
    EXPECT_TRUE(ShownNotes().empty());
    EXPECT_FALSE(app_->InBusyPeriod());
}

TEST_F(BusyPeriodTest, AnEndOrTextWithoutAStartDoesNothing) {
    app_->BusyPeriodText("nobody asked");
    app_->BusyPeriodEnd();
    EXPECT_TRUE(ShownNotes().empty());
    EXPECT_FALSE(app_->InBusyPeriod());
    app_->BusyPeriodStart(0, IDD_BUSY_PERIOD, "Scanning Files", "");
    EXPECT_EQ(ShownNotes().size(), 1u) << "the extra end left the next period alone";
    app_->Logout(2);
    EXPECT_TRUE(ShownNotes().empty()) << "a new session clears the busy periods";
}

TEST_F(BusyPeriodTest, TheTemplateIsClean) {
    const DialogTemplate* note = AfxFindDialogTemplate(IDD_BUSY_PERIOD);
    ASSERT_NE(note, nullptr);
    for (const std::string& problem : LintDialogTemplate(*note))
        ADD_FAILURE() << problem;
}

} // namespace
