// Printing a view: File > Print through the frame reaches the active view, whose pages go to a
// PDF file (page count, range, the one-page default without a count); a cancelled print dialog
// prints nothing; the preview asks the view for the same pages.
#include "ui_environment.h"

#include "mfc/dc.h"
#include "mfc/frame.h"
#include "mfc/print_info.h"
#include "mfc/view.h"
#include "win/dialogs.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Job {
    UINT pages = 3;        // 0xFFFF: unknown
    UINT from = 0, to = 0; // a range the operator chose
    bool direct = true;
    QString file;
};
Job job;
std::vector<std::string> steps;

class PagesView : public CView {
    DECLARE_DYNCREATE(PagesView)
protected:
    BOOL OnPreparePrinting(CPrintInfo* info) override {
        steps.push_back("prepare");
        info->SetMaxPage(job.pages);
        info->GetPrinter()->setOutputFormat(QPrinter::PdfFormat);
        info->GetPrinter()->setOutputFileName(job.file);
        info->m_bDirect = job.direct;
        if (job.from) info->SetPageRange(job.from, job.to);
        return DoPreparePrinting(info);
    }
    void OnBeginPrinting(CDC* dc, CPrintInfo*) override {
        steps.push_back(dc->IsPrinting() ? "begin printing" : "begin");
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override {
        steps.push_back("page " + std::to_string(info->m_nCurPage));
        EXPECT_GT(info->m_rectDraw.Width(), 1000) << "device pixels of a page";
        EXPECT_GE(dc->GetDeviceCaps(LOGPIXELSY), 300);
        CView::OnPrint(dc, info);
    }
    void OnDraw(CDC* dc) override { dc->TextOut(100, 100, "Scan report"); }
    void OnEndPrinting(CDC*, CPrintInfo*) override { steps.push_back("end"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(PagesView, CView)
BEGIN_MESSAGE_MAP(PagesView, CView)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

int PdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // Each page is a "/Type /Page" object; the page tree is "/Type /Pages".
    const QByteArray pdf = file.readAll();
    return int(pdf.count("/Type /Page") - pdf.count("/Type /Pages"));
}

// A dialog still showing after a few seconds is turned down, so a print the code no longer
// answers fails its test instead of waiting for ever; the watch ends with `owner`, its test's own.
void RejectDialogsLeftShowing(QObject& owner) {
    QTimer::singleShot(5000, &owner, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
    });
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(PagesView);
        frame_ = new CFrameWnd;
        ASSERT_TRUE(frame_->Create(nullptr, "Report", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr,
                                   nullptr, 0, &context));
        auto* view = DYNAMIC_DOWNCAST(CView, frame_->GetDlgItem(int(AFX_IDW_PANE_FIRST)));
        ASSERT_TRUE(view);
        frame_->SetActiveView(view);
        steps.clear();
        job = Job{};
        job.file = folder_.path() + "/report.pdf";
    }
    void TearDown() override {
        if (frame_) frame_->DestroyWindow();
    }
    void Command(UINT id) { frame_->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0); }

    QTemporaryDir folder_;
    CFrameWnd* frame_ = nullptr;
};

TEST_F(PrintTest, PrintCommandWritesTheViewsPagesToPdf) {
    struct Case {
        const char* what;
        UINT pages, from, to;
        int expected;
    } cases[] = {
        {"three pages", 3, 0, 0, 3},
        {"pages two and three", 3, 2, 3, 2},
        {"no page count", 0xFFFF, 0, 0, 1},
    };
    for (const Case& c : cases) {
        steps.clear();
        job.file = folder_.path() + "/" + c.what + ".pdf";
        job.pages = c.pages, job.from = c.from, job.to = c.to;
        Command(ID_FILE_PRINT);
        EXPECT_EQ(PdfPages(job.file), c.expected) << c.what;
        ASSERT_GE(steps.size(), 3u) << c.what;
        EXPECT_EQ(steps[1], "begin printing") << c.what;
        EXPECT_EQ(steps.back(), "end") << c.what;
        EXPECT_EQ(steps[2], "page " + std::to_string(c.from ? c.from : 1)) << c.what;
    }
}

TEST_F(PrintTest, CancelledPrintDialogPrintsNothing) {
    job.direct = false;
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QPrintDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
    });
    // A watch of this test's own: it must not close a later test's dialog.
    QObject watch;
    RejectDialogsLeftShowing(watch);
    Command(ID_FILE_PRINT);
    EXPECT_EQ(steps, std::vector<std::string>{"prepare"});
    EXPECT_FALSE(QFile::exists(job.file));
}

// Presses the print dialog's Print button once the dialog shows; a dialog still showing then (its
// check refused the name) is cancelled.
void PressPrintWhenShown() {
    auto* poll = new QTimer;
    auto polls = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, polls] {
        QPrintDialog* shown = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QPrintDialog*>(widget); dialog && dialog->isVisible())
                shown = dialog;
        if (!shown && ++*polls < 500) return;
        poll->stop();
        poll->deleteLater();
        if (!shown) return;
        // A question the dialog asks itself must not wait for ever: it is turned down.
        QTimer::singleShot(5000, shown, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) box->reject();
        });
        if (auto* buttons = shown->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly))
            buttons->button(QDialogButtonBox::Ok)->click();
        if (shown->isVisible()) shown->reject();
    });
    poll->start(10);
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Another user's link at the PDF's name, in a folder others may write, leading to a file of the
// user's or to a name free yet: the print is refused, by the dialog's Print button or by the
// writer for a job without a dialog, and nothing is made or changed where the link leads. A file
// of the user's own at the name is replaced only once the operator says so to a question that
// names it.
TEST_F(PrintTest, APdfIsNeverWrittenThroughAnotherUsersLink) {
    const std::string shared = (folder_.path() + "/shared").toStdString();
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0) << "open to all, without the sticky bit";
    const std::string mine = (folder_.path() + "/notes.txt").toStdString();
    const std::string missing = (folder_.path() + "/made.txt").toStdString();
    struct Case {
        const char* what;
        bool direct;
        const std::string& target;
    } cases[] = {
        {"a link to a file, by the dialog", false, mine},
        {"a link to a free name, by the dialog", false, missing},
        {"a link to a file, without a dialog", true, mine},
        {"a link to a free name, without a dialog", true, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(mine, std::ios::binary) << "the user's notes";
        const std::string link = shared + "/print.pdf";
        ::unlink(link.c_str());
        ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0);
        if (::geteuid() == 0) {
            ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
        }
        job.file = QString::fromStdString(link);
        job.direct = c.direct;
        DialogRecorder boxes;
        if (!c.direct) PressPrintWhenShown();
        Command(ID_FILE_PRINT);
        EXPECT_TRUE(Bytes(mine) == "the user's notes") << "the file the link leads to keeps its bytes";
        EXPECT_FALSE(::access(missing.c_str(), F_OK) == 0) << "nothing is made where the link leads";
        EXPECT_EQ(QFileInfo(job.file).symLinkTarget().toStdString(), c.target) << "the link stays";
        ASSERT_FALSE(boxes.Boxes().empty()) << "the operator is told";
        EXPECT_NE(boxes.Boxes().front().text.find("symbolic link"), std::string::npos)
            << boxes.Boxes().front().text;
    }

    // The user's own file at the name: the dialog asks, naming it, and replaces it only on Yes.
    const std::string own = (folder_.path() + "/report.pdf").toStdString();
    job.file = QString::fromStdString(own);
    job.direct = false;
    for (const int answer : {IDNO, IDYES}) {
        std::ofstream(own, std::ios::binary) << "last week's report";
        DialogRecorder boxes;
        boxes.ScriptAnswer(answer);
        PressPrintWhenShown();
        Command(ID_FILE_PRINT);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes().front().text, "\"" + own + "\" already exists.\nDo you want to replace it?");
        EXPECT_EQ(PdfPages(job.file), answer == IDYES ? 3 : 0);
        if (answer == IDNO) {
            EXPECT_EQ(Bytes(own), "last week's report");
        }
    }
}

// The preview's Print button prints as File > Print does, through the one writer: a link of
// another user's at the name is refused there too.
TEST_F(PrintTest, ThePreviewsPrintButtonPrintsAsFilePrintDoes) {
    const std::string shared = (folder_.path() + "/shared").toStdString();
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0) << "open to all, without the sticky bit";
    const std::string mine = (folder_.path() + "/notes.txt").toStdString();
    std::ofstream(mine, std::ios::binary) << "the user's notes";
    const std::string link = shared + "/print.pdf";
    ASSERT_EQ(::symlink(mine.c_str(), link.c_str()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    }
    const std::string own = (folder_.path() + "/report.pdf").toStdString();
    for (const std::string& name : {link, own}) {
        SCOPED_TRACE(name);
        job.file = QString::fromStdString(name);
        DialogRecorder boxes;
        QTimer::singleShot(0, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<QPrintPreviewDialog*>(widget);
                    preview && preview->isVisible())
                    for (QAction* action : preview->findChildren<QAction*>())
                        if (action->text() == "Print") action->trigger();
        });
        // Whatever else shows must not wait for ever.
        QObject watch;
        RejectDialogsLeftShowing(watch);
        Command(ID_FILE_PRINT_PREVIEW);
        EXPECT_TRUE(Bytes(mine) == "the user's notes") << "the file the link leads to keeps its bytes";
        if (name == own) {
            EXPECT_EQ(PdfPages(job.file), 3);
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u) << "the operator is told";
            EXPECT_NE(boxes.Boxes().front().text.find("symbolic link"), std::string::npos)
                << boxes.Boxes().front().text;
        }
    }
}

TEST_F(PrintTest, PreviewAsksTheViewForTheSamePages) {
    int shown = -1;
    QTimer::singleShot(0, [&shown] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(widget); preview && preview->isVisible()) {
                if (auto* pages = preview->findChild<QPrintPreviewWidget*>()) shown = pages->pageCount();
                preview->reject();
            }
    });
    // A watch of this test's own: it must not close a later test's dialog.
    QObject watch;
    RejectDialogsLeftShowing(watch);
    Command(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(steps.front(), "prepare");
    EXPECT_NE(std::find(steps.begin(), steps.end(), "page 3"), steps.end());
}

} // namespace
