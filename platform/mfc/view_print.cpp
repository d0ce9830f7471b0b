// CView's printing and print preview.
#include "mfc/precompiled.h"

#include "mfc/dc.h"
#include "mfc/print_info.h"
#include "mfc/view.h"
#include "mfc/win_app.h"
#include "mfc/wnd_internal.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cstdio>

CPrintInfo::CPrintInfo() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

CPrintInfo::~CPrintInfo() = default;

BOOL CView::OnPreparePrinting(CPrintInfo*) {
    return TRUE;
}

BOOL CView::DoPreparePrinting(CPrintInfo* info) {
    if (!info || !info->GetPrinter()) return FALSE;
    if (info->m_bPreview || info->m_bDirect) return TRUE;
    QPrinter* printer = info->GetPrinter();
    QPrintDialog dialog(printer, GetWidget() ? GetWidget()->window() : nullptr);
    const int last = info->GetMaxPage() == 0xFFFF ? 9999 : int(info->GetMaxPage());
    dialog.setMinMax(int(info->GetMinPage()), last);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, info->GetMaxPage() != 0xFFFF);
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    if (printer->printRange() == QPrinter::PageRange)
        info->SetPageRange(UINT(printer->fromPage()), UINT(printer->toPage()));
    return TRUE;
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC* dc, CPrintInfo*) {
    OnDraw(dc);
}

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::PrintPages(QPrinter* printer, CPrintInfo* info) {
    QPainter painter;
    if (!painter.begin(printer)) return FALSE;
    CDC dc(&painter);
    dc.m_bPrinting = TRUE;
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    OnBeginPrinting(&dc, info);
    bool first = true;
    for (info->m_nCurPage = info->GetFromPage(); info->m_nCurPage <= info->GetToPage(); ++info->m_nCurPage) {
        info->m_bContinuePrinting = TRUE;
        OnPrepareDC(&dc, info);
        if (!info->m_bContinuePrinting) break;
        if (!first && !printer->newPage()) break;
        first = false;
        info->m_rectDraw = CRect(0, 0, page.width(), page.height());
        painter.save();
        OnPrint(&dc, info);
        painter.restore();
    }
    OnEndPrinting(&dc, info);
    return painter.end() ? TRUE : FALSE;
}

void CView::OnFilePrint() {
    CPrintInfo info;
    if (!OnPreparePrinting(&info)) return;
    QPrinter* printer = info.GetPrinter();
    if (!PrintPages(printer, &info)) {
        const std::string where = printer->outputFileName().isEmpty()
                                      ? printer->printerName().toStdString()
                                      : printer->outputFileName().toStdString();
        AfxMessageBox(("failed to print to " + where).c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}

void CView::OnFilePrintPreview() {
    auto info = std::make_shared<CPrintInfo>();
    info->m_bPreview = TRUE;
    if (!OnPreparePrinting(info.get())) return;
    QPrintPreviewDialog preview(info->GetPrinter(), GetWidget() ? GetWidget()->window() : nullptr);
    const HWND self = m_hWnd;
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [self, info](QPrinter* printer) {
                         // The view may have gone while the preview was open.
                         if (auto* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(self))) {
                             try {
                                 view->PrintPages(printer, info.get());
                             } catch (...) {
                                 mfc_internal::ReportStrayException("print preview");
                             }
                         }
                     });
    preview.exec();
}
