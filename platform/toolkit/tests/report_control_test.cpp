// The report control: two-key sorts both ways, grouping, the literal filter, preview lines,
// hidden records keeping their index, the owner's notifications and row colours from the
// record's GetItemMetrics.
#include "toolkit_test_support.h"

#include "toolkit/report_control.h"

#include "testing/ui/screenshot.h"

#include "mfc/frame.h"
#include "mfc/print_info.h"

#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kAlternate = RGB(230, 240, 255);

// A number cell ordered by value.
class NumberItem : public CXTPReportRecordItem {
public:
    explicit NumberItem(int value) : CXTPReportRecordItem(std::to_string(value).c_str()), value_(value) {}
    int Compare(CXTPReportColumn*, CXTPReportRecordItem* other) override {
        auto* number = dynamic_cast<NumberItem*>(other);
        return number ? (value_ > number->value_) - (value_ < number->value_) : 1;
    }
    int CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) override {
        return Compare(column, other);
    }

private:
    int value_;
};

// Odd rows in the alternate colour, as the program's records do.
class Record : public CXTPReportRecord {
public:
    Record(const char* name, int band, int number) {
        AddItem(new CXTPReportRecordItem(name));
        AddItem(new NumberItem(band));
        AddItem(new NumberItem(number));
    }
    void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* args, XTP_REPORTRECORDITEM_METRICS* metrics) override {
        if (args->pRow->GetIndex() % 2 == 1 && !(args->pItem && args->pItem->IsPreviewItem()))
            metrics->clrBackground = kAlternate;
    }
};

class Owner : public CWnd {
public:
    struct Heard {
        UINT code;
        CXTPReportRecordItem* item;
        CXTPReportColumn* column;
    };
    std::vector<Heard> heard;

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
        auto* note = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(lParam);
        heard.push_back({note->hdr.code, note->pItem, note->pColumn});
        *result = 0;
        return TRUE;
    }
};

// A program's paint manager: its colours after the base's refresh.
class TintedPaintManager : public CXTPReportPaintManager {
public:
    void RefreshMetrics() override {
        CXTPReportPaintManager::RefreshMetrics();
        m_clrControlBack.SetStandardValue(0x00FFF0F0);
        m_nRowHeight = 24;
    }
};

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner.CreateEx(0, "Owner", "Report", WS_OVERLAPPEDWINDOW, CRect(0, 0, 420, 300), nullptr, 0);
        ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 280), &owner, 100));
        report.AddColumn(new CXTPReportColumn(0, "Name", 120));
        report.AddColumn(new CXTPReportColumn(1, "Band", 80));
        report.AddColumn(new CXTPReportColumn(2, "Number", 80));
        // Added out of order so that a sort has something to do.
        const struct {
            const char* name;
            int band;
            int number;
        } rows[] = {
            {"delta", 2, 7}, {"Alpha", 1, 9}, {"charlie", 2, 3}, {"bravo", 1, 4}, {"echo [x]*", 3, 1}};
        for (const auto& row : rows)
            report.AddRecord(new Record(row.name, row.band, row.number));
        owner.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        owner.DestroyWindow();
        ProcessPendingEvents();
    }
    std::string Shown() {
        std::string text;
        CXTPReportRows* rows = report.GetRows();
        for (int i = 0; i < rows->GetCount(); ++i) {
            CXTPReportRow* row = rows->GetAt(i);
            if (!text.empty()) text += ",";
            text += row->IsGroupRow() ? "[" + std::string(row->GetGroupCaption()) + "]"
                                      : std::string(row->GetRecord()->GetItem(0)->GetCaption(nullptr));
        }
        return text;
    }
    CXTPReportColumn* Column(int index) { return report.GetColumns()->GetAt(index); }

    Owner owner;
    CXTPReportControl report;
};

TEST_F(ReportTest, SortsByOneAndTwoKeysBothWays) {
    const struct {
        std::vector<std::pair<int, bool>> keys;
        const char* shown;
    } cases[] = {
        {{}, "delta,Alpha,charlie,bravo,echo [x]*"},
        {{{0, true}}, "Alpha,bravo,charlie,delta,echo [x]*"},
        {{{0, false}}, "echo [x]*,delta,charlie,bravo,Alpha"},
        {{{1, true}, {2, true}}, "bravo,Alpha,charlie,delta,echo [x]*"},
        {{{1, false}, {2, false}}, "echo [x]*,delta,charlie,Alpha,bravo"},
        {{{1, true}, {2, false}}, "Alpha,bravo,delta,charlie,echo [x]*"},
    };
    for (const auto& c : cases) {
        CXTPReportColumnOrder* order = report.GetColumns()->GetSortOrder();
        order->Clear();
        for (const auto& [column, ascending] : c.keys)
            order->Add(Column(column), ascending);
        report.Populate();
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(ReportTest, GroupsByAColumnWithHeadingsOnlyWhenShownInGroups) {
    report.GetColumns()->GetGroupsOrder()->Add(Column(1), FALSE);
    report.GetColumns()->GetSortOrder()->Add(Column(2));
    report.Populate();
    EXPECT_EQ(Shown(), "echo [x]*,charlie,bravo,delta,Alpha")
        << "grouping is off until the header shows groups";
    report.GetReportHeader()->ShowItemsInGroups(TRUE);
    report.Populate();
    EXPECT_EQ(Shown(), "[3],echo [x]*,[2],charlie,delta,[1],bravo,Alpha");
    EXPECT_TRUE(report.GetRows()->GetAt(0)->IsGroupRow());
}

TEST_F(ReportTest, FilterMatchesPlainTextIgnoringCase) {
    const struct {
        const char* filter;
        const char* shown;
    } cases[] = {
        {"", "delta,Alpha,charlie,bravo,echo [x]*"},
        {"ALPHA", "Alpha"},
        {"a", "delta,Alpha,charlie,bravo"},
        {"[x]*", "echo [x]*"},
        {".*", ""},
        {"9", "Alpha"},
    };
    for (const auto& c : cases) {
        report.SetFilterText(c.filter);
        report.Populate();
        EXPECT_EQ(Shown(), c.shown) << c.filter;
    }
}

TEST_F(ReportTest, HiddenRecordsKeepTheirIndexAndPreviewLinesShowInPreviewMode) {
    CXTPReportRecord* charlie = report.GetRecords()->GetAt(2);
    charlie->SetPreviewItem(new CXTPReportRecordItemPreview("attached line"));
    report.GetRecords()->GetAt(1)->SetVisible(FALSE);
    report.Populate();
    EXPECT_EQ(Shown(), "delta,charlie,bravo,echo [x]*");
    EXPECT_EQ(charlie->GetIndex(), 2);
    EXPECT_EQ(report.GetRecords()->GetAt(1)->GetIndex(), 1);
    // Indexes out of range answer nothing rather than failing.
    EXPECT_EQ(report.GetRecords()->GetAt(5), nullptr);
    EXPECT_EQ(report.GetRecords()->GetAt(-1), nullptr);
    EXPECT_EQ(Column(3), nullptr);
    EXPECT_EQ(charlie->GetItem(3), nullptr);
    EXPECT_EQ(report.GetRows()->GetAt(4), nullptr);
    report.GetColumns()->GetSortOrder()->Add(nullptr);
    EXPECT_EQ(report.GetColumns()->GetSortOrder()->GetCount(), 0);
    EXPECT_EQ(report.View()->model()->rowCount(), 4);
    report.EnablePreviewMode(TRUE);
    report.Populate();
    QAbstractItemModel* model = report.View()->model();
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->index(2, 0).data().toString(), "attached line");
    EXPECT_EQ(report.GetRows()->GetCount(), 4) << "a preview line belongs to its record's row";
}

TEST_F(ReportTest, OwnerHearsClicksValueChangesAndHeaderClicks) {
    report.AllowEdit(TRUE);
    report.GetRecords()->GetAt(1)->GetItem(1)->SetEditable(FALSE);
    report.Populate();
    QTreeView* view = report.View();
    QApplication::processEvents();
    const QModelIndex cell = view->model()->index(1, 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    ASSERT_FALSE(owner.heard.empty());
    EXPECT_EQ(owner.heard.back().code, NM_REPORT_ITEMCLICK);
    EXPECT_EQ(owner.heard.back().column, Column(2));
    EXPECT_EQ(owner.heard.back().item, report.GetRecords()->GetAt(1)->GetItem(2));

    owner.heard.clear();
    EXPECT_TRUE(view->model()->setData(cell, "12"));
    EXPECT_FALSE(view->model()->setData(view->model()->index(1, 1), "5")) << "not editable";
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0].code, NM_REPORT_VALUECHANGED);
    EXPECT_EQ(std::string(report.GetRecords()->GetAt(1)->GetItem(2)->GetCaption(nullptr)), "12");

    owner.heard.clear();
    QHeaderView* header = view->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0].code, NM_REPORT_HEADERCLICK);
    EXPECT_EQ(Shown(), "Alpha,bravo,charlie,delta,echo [x]*")
        << "a sortable column sorts on its header click";
    Column(1)->SetSortable(FALSE);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    EXPECT_EQ(Shown(), "Alpha,bravo,charlie,delta,echo [x]*");
}

TEST_F(ReportTest, RowColoursComeFromGetItemMetricsAndWidthsKeepTheirMinimum) {
    report.Populate();
    const COLORREF base = report.GetPaintManager()->m_clrControlBack;
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(report.CellMetrics(report.GetRows()->GetAt(row), Column(0), FALSE).clrBackground,
                  row % 2 ? kAlternate : base)
            << row;
    Column(2)->SetMinWidth(45);
    Column(2)->SetWidth(20);
    EXPECT_EQ(Column(2)->GetWidth(), 45);
    report.View()->header()->resizeSection(2, 10);
    EXPECT_EQ(report.View()->header()->sectionSize(2), 45);

    report.GetColumns()->GetGroupsOrder()->Add(Column(1));
    report.GetReportHeader()->ShowItemsInGroups(TRUE);
    report.ShadeGroupHeadings(TRUE);
    report.SetGroupRowsBold(TRUE);
    report.Populate();
    const QModelIndex heading = report.View()->model()->index(0, 0);
    EXPECT_TRUE(heading.data(Qt::FontRole).value<QFont>().bold());
    ProcessPendingEvents();
    ExpectScreenshot(owner.GetWidget(), "report_grouped");

    report.SetPaintManager(new TintedPaintManager);
    EXPECT_EQ(report.CellMetrics(report.GetRows()->GetAt(0), Column(0), FALSE).clrBackground,
              COLORREF(0x00FFF0F0));
    EXPECT_EQ(report.View()->sizeHintForRow(1), 24);
}

TEST_F(ReportTest, PopulateKeepsTheTopRow) {
    for (int i = 0; i < 100; ++i)
        report.AddRecord(new Record("more", 4, 100 + i));
    report.Populate();
    ProcessPendingEvents();
    report.SetTopRow(40);
    EXPECT_EQ(report.GetTopRowIndex(), 40);
    report.GetRecords()->GetAt(0)->SetVisible(FALSE);
    report.Populate();
    EXPECT_EQ(report.GetTopRowIndex(), 40);
}

} // namespace

namespace {

// A report view printing straight to a PDF file.
class PrintedReport : public CXTPReportView {
    DECLARE_DYNCREATE(PrintedReport)
public:
    static QString file;

protected:
    BOOL OnPreparePrinting(CPrintInfo* info) override {
        info->GetPrinter()->setOutputFormat(QPrinter::PdfFormat);
        info->GetPrinter()->setOutputFileName(file);
        info->m_bDirect = TRUE;
        return CXTPReportView::OnPreparePrinting(info);
    }
    DECLARE_MESSAGE_MAP()
};
QString PrintedReport::file;
IMPLEMENT_DYNCREATE(PrintedReport, CXTPReportView)
BEGIN_MESSAGE_MAP(PrintedReport, CXTPReportView)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
END_MESSAGE_MAP()

int PdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = file.readAll();
    return int(pdf.count("/Type /Page") - pdf.count("/Type /Pages"));
}

TEST(ReportView, PrintsItsRowsOnAsManyPagesAsTheyNeed) {
    QTemporaryDir folder;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(PrintedReport);
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Catalog", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr,
                              nullptr, 0, &context));
    auto* view = DYNAMIC_DOWNCAST(PrintedReport, frame->GetDlgItem(int(AFX_IDW_PANE_FIRST)));
    ASSERT_TRUE(view);
    frame->SetActiveView(view);
    CXTPReportControl& report = view->GetReportCtrl();
    EXPECT_EQ(report.GetDlgCtrlID(), 100);
    report.AddColumn(new CXTPReportColumn(0, "Name", 120));
    const struct {
        int records;
        bool severalPages;
    } cases[] = {{3, false}, {400, true}};
    for (const auto& c : cases) {
        while (report.GetRecords()->GetCount() < c.records)
            report.AddRecord(new Record("row", 1, 1));
        report.Populate();
        PrintedReport::file = folder.path() + QString("/report%1.pdf").arg(c.records);
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_FILE_PRINT), 0), 0);
        const int pages = PdfPages(PrintedReport::file);
        EXPECT_EQ(pages > 1, c.severalPages) << pages;
        EXPECT_GE(pages, 1);
    }
    frame->DestroyWindow();
}

} // namespace
