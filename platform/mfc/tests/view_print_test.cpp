// Printing a view: File > Print through the frame reaches the active view, whose pages go to a
// PDF file (page count, range, the one-page default without a count); a cancelled print dialog
// prints nothing; the preview asks the view for the same pages.
#include "ui_environment.h"

#include "mfc/dc.h"
#include "mfc/frame.h"
#include "mfc/print_info.h"
#include "mfc/view.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
    QTimer::singleShot(5000, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
    });
    Command(ID_FILE_PRINT);
    EXPECT_EQ(steps, std::vector<std::string>{"prepare"});
    EXPECT_FALSE(QFile::exists(job.file));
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
    QTimer::singleShot(5000, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
    });
    Command(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(steps.front(), "prepare");
    EXPECT_NE(std::find(steps.begin(), steps.end(), "page 3"), steps.end());
}

} // namespace
