// CView's printing and print preview.
#include "mfc/precompiled.h"

#include "mfc/dc.h"
#include "mfc/file_dialog.h"
#include "mfc/mdi.h"
#include "mfc/print_info.h"
#include "mfc/view.h"
#include "mfc/win_app.h"
#include "mfc/wnd_internal.h"
#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/path_walk.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Whether the print dialog may close with `name` as the file the PDF goes to, judged as the
// writer will reach it: a link the writers refuse is refused here, a name taken is replaced only
// when the operator says so, and the question names the file replaced, where a link of the
// user's own leads.
bool PdfFileNameAccepted(QWidget* dialog, QString name) {
    // As the dialog completes a name without a folder.
    if (QDir::isRelativePath(name)) name = QDir::homePath() + QLatin1Char('/') + name;
    const std::string path = name.toLocal8Bit().toStdString();
    const std::string caption = dialog->windowTitle().toLocal8Bit().toStdString();
    WalkedPath at;
    if (!WalkPath(path, &at)) {
        ::MessageBoxA(0, ("\"" + path + "\" cannot be written: " + WalkRefusalWords(at) + ".").c_str(),
                      caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    struct stat info {};
    if (fstatat(at.Folder(), at.Name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return true;
    if (S_ISDIR(info.st_mode)) {
        ::MessageBoxA(0, ("\"" + at.Path() + "\" is a folder.\nPlease choose a different file name.").c_str(),
                      caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return ::MessageBoxA(0, ("\"" + at.Path() + "\" already exists.\nDo you want to replace it?").c_str(),
                         caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The dialog's own check on its Print button opens a file name for appending, through any link
// at it (making what a link leads to), and asks to overwrite naming the link: a file name is
// judged by PdfFileNameAccepted instead. A printer keeps the dialog's own check.
void JudgeFileNamesHere(QPrintDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!buttons || !fileName) return;
    QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, nullptr);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, fileName] {
        if (fileName->isEnabled()) {
            if (PdfFileNameAccepted(&dialog, fileName->text())) dialog.accept();
        } else if (!QMetaObject::invokeMethod(&dialog, "_q_checkFields")) {
            dialog.accept();
        }
    });
}

// The view's page loop on a printer or a PDF in memory; false when it cannot be drawn on.
bool PrintPagesOn(CView& view, QPagedPaintDevice* device, CPrintInfo* info) {
    QPainter painter;
    if (!painter.begin(device)) return false;
    CDC dc(&painter);
    dc.m_bPrinting = TRUE;
    const QRect page = device->pageLayout().paintRectPixels(device->logicalDpiX());
    view.OnBeginPrinting(&dc, info);
    bool first = true;
    for (info->m_nCurPage = info->GetFromPage(); info->m_nCurPage <= info->GetToPage(); ++info->m_nCurPage) {
        info->m_bContinuePrinting = TRUE;
        view.OnPrepareDC(&dc, info);
        if (!info->m_bContinuePrinting) break;
        if (!first && !device->newPage()) break;
        first = false;
        info->m_rectDraw = CRect(0, 0, page.width(), page.height());
        painter.save();
        view.OnPrint(&dc, info);
        painter.restore();
    }
    view.OnEndPrinting(&dc, info);
    return painter.end();
}

// The pages in PDF, made in memory and written by the one writer: Qt's own file would be
// opened through a link at the name.
bool PrintToPdfFile(CView& view, QPrinter& printer, CPrintInfo& info, std::string* reason) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPdfVersion(printer.pdfVersion());
        writer.setCreator(printer.creator());
        writer.setTitle(printer.docName());
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        if (!PrintPagesOn(view, &writer, &info)) {
            *reason = "the pages could not be drawn";
            return false;
        }
    }
    const std::string path = printer.outputFileName().toLocal8Bit().toStdString();
    if (WriteFileAtomically(path, std::string_view(pdf.data().constData(), size_t(pdf.data().size()))))
        return true;
    *reason = LastAtomicWriteFailure();
    return false;
}

} // namespace

CPrintInfo::CPrintInfo() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

CPrintInfo::~CPrintInfo() = default;

BOOL CView::OnPreparePrinting(CPrintInfo*) {
    return TRUE;
}

BOOL CView::DoPreparePrinting(CPrintInfo* info) {
    if (!info || !info->GetPrinter()) return FALSE;
    if (info->m_bPreview || info->m_bDirect) return TRUE;
    QPrinter* printer = info->GetPrinter();
    // Its "..." button opens a Qt file dialog, which keeps its state.
    AfxKeepQtSettingsPrivate();
    const ActiveWindowKeeper keeper;
    QPrintDialog dialog(printer, GetWidget() ? GetWidget()->window() : nullptr);
    JudgeFileNamesHere(dialog);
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
    return PrintPagesOn(*this, printer, info) ? TRUE : FALSE;
}

void CView::OnFilePrint() {
    CPrintInfo info;
    if (!OnPreparePrinting(&info)) return;
    QPrinter* printer = info.GetPrinter();
    if (!printer->outputFileName().isEmpty()) {
        if (std::string why; !PrintToPdfFile(*this, *printer, info, &why))
            AfxMessageBox(
                ("failed to print to " + printer->outputFileName().toStdString() + ": " + why).c_str(),
                MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!PrintPages(printer, &info))
        AfxMessageBox(("failed to print to " + printer->printerName().toStdString()).c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
}

void CView::OnFilePrintPreview() {
    auto info = std::make_shared<CPrintInfo>();
    info->m_bPreview = TRUE;
    if (!OnPreparePrinting(info.get())) return;
    const ActiveWindowKeeper keeper;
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
    // The preview's Print button would print through a dialog and a file of Qt's own: it is
    // File > Print once the preview has closed.
    bool print = false;
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : preview.findChildren<QAction*>()) {
        if (action->text() != printText) continue;
        QObject::disconnect(action, &QAction::triggered, &preview, nullptr);
        QObject::connect(action, &QAction::triggered, &preview, [&preview, &print] {
            print = true;
            preview.reject();
        });
    }
    preview.exec();
    if (print)
        if (auto* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(self))) view->OnFilePrint();
}
