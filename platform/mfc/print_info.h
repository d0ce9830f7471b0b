// Printing a view: CPrintInfo carries a print job through the view's steps, as in MFC:
//
//   OnPreparePrinting(info)     sets the page range, calls DoPreparePrinting (the print dialog)
//   OnBeginPrinting(dc, info)   once, with the printer's DC
//   OnPrepareDC(dc, info)       before each page; clears m_bContinuePrinting to stop
//   OnPrint(dc, info)           each page (m_nCurPage, m_rectDraw); the default draws OnDraw
//   OnEndPrinting(dc, info)     once
//
// A view takes ID_FILE_PRINT and ID_FILE_PRINT_PREVIEW with ON_COMMAND(ID_FILE_PRINT,
// OnFilePrint) and ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview) in its map. The DC
// draws on a QPainter over a QPrinter; GetDeviceCaps(LOGPIXELSX) tells its resolution.
#pragma once

#include "mfc/cstr.h"
#include "mfc/geometry.h"

#include <memory>

class QPrinter;

class CPrintInfo {
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT page) { minPage_ = page; }
    void SetMaxPage(UINT page) { maxPage_ = page; }
    UINT GetMinPage() const { return minPage_; }
    UINT GetMaxPage() const { return maxPage_; }
    // The range the operator chose (the whole document unless a range was asked for).
    UINT GetFromPage() const { return fromPage_ ? fromPage_ : minPage_; }
    UINT GetToPage() const { return toPage_ ? toPage_ : maxPage_; }
    void SetPageRange(UINT from, UINT to) { fromPage_ = from, toPage_ = to; }

    // The printer the job goes to; a view may set it up (paper, output file) before
    // DoPreparePrinting.
    QPrinter* GetPrinter() const { return printer_.get(); }

    BOOL m_bDirect = FALSE;  // no print dialog
    BOOL m_bPreview = FALSE; // for the preview window
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CRect m_rectDraw; // the page's printable area, in device pixels
    void* m_lpUserData = nullptr;
    CString m_strPageDesc;

private:
    std::unique_ptr<QPrinter> printer_;
    UINT minPage_ = 1;
    UINT maxPage_ = 0xFFFF; // unknown: one page unless OnPrepareDC keeps printing
    UINT fromPage_ = 0;
    UINT toPage_ = 0;
};
