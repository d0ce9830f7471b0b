/*
 * Runs the window for one search range: the frame hosts a toolbar whose layout is saved under its
 * own section, and the view fills itself with an object grid over the document's range. Loading
 * the document creates a radio of the range's type, which the grid and the lock-out editor then
 * share while the view owns it. Commands change the range object directly, mark the document
 * modified and, where the view stays open, reload the grid. Printing goes through the grid too,
 * with the page number handed from the print callback to the draw callback through view members.
 */
#include "mfc/precompiled.h"

#include "scan_lists/range_editor.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/glyphs.h"
#include "shell/shell_module.h"

#include "dravik/band_select.h"
#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/lock_map_edit.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/print_info.h"
#include "mfc/resources.h"
#include "mfc/win_app.h"
#include "win/dialogs.h"

IMPLEMENT_DYNCREATE(CRangeFrame, CMDIChildFrame)
IMPLEMENT_DYNCREATE(CRangeView, CView)

namespace {
constexpr UINT kGridId = 1234;
} // namespace

// ---- Frame ----

BEGIN_MESSAGE_MAP(CRangeFrame, CMDIChildFrame)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CRangeFrame::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
                         LPCSTR menuName, DWORD exStyle, CCreateContext* context) {
    // Only a failure of the window itself is reported as FALSE. Every later failure returns TRUE
    // and leaves a usable window, so m_pToolBar may stay null.
    if (!CMDIChildFrame::Create(className, title, style, rect, parent, menuName, exStyle, context))
        return FALSE;
    if (!InitCommandBars()) return TRUE; // the window goes on without its bar
    m_pToolBar = GetCommandBars()->Add("Range Tools", BarPosition::Top);
    // The toolkit places bars only in frames under a main window.
    if (!m_pToolBar || !m_pToolBar->LoadToolBar(IDR_RANGE_TOOLS)) return TRUE;
    m_pToolBar->SetTitle("Range Tools");
    // A saved state that no longer fits the bar is replaced by the bar as it is.
    if (!LoadCommandBars(kRangeToolBarSection)) SaveCommandBars(kRangeToolBarSection);
    // The bar takes space from the client area, so the layout is computed again once its position
    // is known.
    RecalcLayout();
    return TRUE;
}

void CRangeFrame::OnDestroy() {
    // Saved before the base class handles the destruction, while the bar is still there to
    // describe. A frame that never got its bar has nothing to save.
    if (m_pToolBar) SaveCommandBars(kRangeToolBarSection);
    CMDIChildFrame::OnDestroy();
}

// ---- View ----

BEGIN_MESSAGE_MAP(CRangeView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_COMMAND(ID_RANGE_FILL_FROM_BAND, OnFillFromBandTable)
ON_COMMAND(ID_RANGE_RADIO_TYPE, OnChangeRadioType)
ON_COMMAND(ID_RANGE_LOCK_OUT_MAP, OnLockOutMap)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CRangeView::CRangeView() = default;
// Defined here, not in the header, because destroying the unique_ptr needs the full Radio type and
// the header only declares it.
CRangeView::~CRangeView() = default;

// Null when the view has no document or one of another class; the callers test for that before
// they ask for the range.
CRangeDoc* CRangeView::GetRangeDocument() const {
    return dynamic_cast<CRangeDoc*>(GetDocument());
}

int CRangeView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    m_grid.SetDocument(GetDocument());
    // Turns position and size into edges: x 10 with cx 200 gives a right edge of 210. Without a
    // create structure the grid starts as 50 by 50, and OnSize later stretches it over the view.
    const CRect rect(cs ? cs->x : 0, cs ? cs->y : 0, cs ? cs->x + cs->cx : 50, cs ? cs->y + cs->cy : 50);
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, rect, this, kGridId)) return -1;
    if (CWinApp* app = AfxGetApp()) {
        const HICON icon = app->LoadIcon(IDR_RANGE_EDITOR);
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    return 0;
}

void CRangeView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // A size message can arrive before the grid has a window, so the handle is tested first.
    if (m_grid.m_hWnd) m_grid.MoveWindow(0, 0, cx, cy, TRUE);
}

void CRangeView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    CRangeDoc* document = GetRangeDocument();
    Range* range = document ? document->GetRange() : nullptr;
    // The radio must exist before LoadObject, which is given the raw pointer; m_radio keeps the
    // ownership. Without a range it is reset to null.
    m_radio.reset(range ? Radio::CreateRadio(range->m_radioType) : nullptr);
    if (range) m_grid.LoadObject(range, m_radio.get(), document);
}

// ---- Printing ----

void CRangeView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    // Passes the last column and row as zero-based indexes and gets the page count. A count of
    // zero or less is raised to 1, so the print job has at least one page.
    const int pages =
        m_grid.PrintInit(dc, nullptr, 0, 0, m_grid.GetNumberCols() - 1, m_grid.GetNumberRows() - 1);
    if (info) info->SetMaxPage(UINT(pages > 0 ? pages : 1));
    m_printing = 1;
}

void CRangeView::OnPrint(CDC* dc, CPrintInfo* info) {
    if (info) {
        // Stored before the base call, because CView::OnPrint calls OnDraw, which gets no print
        // info and reads m_printPage instead.
        m_printRect = info->m_rectDraw;
        m_printPage = int(info->m_nCurPage);
    }
    CView::OnPrint(dc, info);
}

void CRangeView::OnEndPrinting(CDC* dc, CPrintInfo* info) {
    m_printing = 0;
    CView::OnEndPrinting(dc, info);
}

void CRangeView::OnDraw(CDC* dc) {
    // On screen there is nothing to draw here, since the grid is a child window that paints
    // itself.
    if (m_printing) m_grid.PrintPage(dc, m_printPage);
}

// ---- Commands ----

int CRangeView::SelectBand(scan_vfo_record& record) {
    CBandSelect bands(nullptr);
    return bands.SelectBand(record);
}

// The caller owns the returned radio; null means none was chosen.
Radio* CRangeView::SelectRadio() {
    return Radio::SelectRadio(nullptr, 0, 0);
}

void CRangeView::EditFreeLockOutMap(Range& range) {
    CLockMapEdit editor(&range, m_radio.get(), GetRangeDocument(), this);
    editor.DoModal();
}

void CRangeView::OnFillFromBandTable() {
    CRangeDoc* document = GetRangeDocument();
    Range* range = document ? document->GetRange() : nullptr;
    // The dialog writes straight into range->parm. Any result but 1 ends the command before the
    // document is marked modified.
    if (!range || SelectBand(range->parm) != 1) return;
    document->SetModifiedFlag(TRUE);
    CBandSelect bands(nullptr);
    band found{};
    // The chosen parameters are looked up again to find the band's name; when no band matches, the
    // range keeps its old name.
    if (bands.LocateBand(range->parm, found)) range->m_name = CBandSelect::BandName(found.name);
    const std::string title = CScanApp::GetScanApp() ? CScanApp::GetScanApp()->ApplicationLabel() : "";
    range->m_info = "Created from " + title + " band table.";
    m_grid.LoadObject(range, m_radio.get(), document);
    Invalidate(TRUE);
}

void CRangeView::OnChangeRadioType() {
    CRangeDoc* document = GetRangeDocument();
    Range* range = document ? document->GetRange() : nullptr;
    // A range of a scan list keeps the radio that scans it.
    if (!range || document->GetOwner()) return;
    std::unique_ptr<Radio> chosen(SelectRadio());
    // Ends the command when no radio was chosen or when the type would stay the same.
    if (!chosen || chosen->type == range->m_radioType) return;
    MessageBeep(MB_ICONASTERISK);
    const std::string caption =
        "Change Radio Type - " + std::string(document->GetTitle()) + " to " + chosen->modelName;
    const std::string text =
        "Press OK to change the associated radio to " + chosen->modelName +
        ". If you press OK, the file will be saved. The radio type will be changed the next "
        "time you open this file.";
    if (MessageBox(text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // Only the stored type changes. m_radio keeps the old one, since OnInitialUpdate creates the
    // radio when the file is next opened.
    range->m_radioType = chosen->type;
    document->SetModifiedFlag(TRUE);
    // Posted, not sent, so that the window is closed after this handler has returned and not while
    // the view is still running it.
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
}

void CRangeView::OnLockOutMap() {
    CRangeDoc* document = GetRangeDocument();
    Range* range = document ? document->GetRange() : nullptr;
    if (!range) return;
    CRosterDoc* owner = document->GetOwner();
    if (!owner) {
        EditFreeLockOutMap(*range);
        return;
    }
    // A range of a radio's scan list: its radio window holds the radio while the map is edited.
    const auto& views = owner->GetViews();
    // Takes the owner's first view only. If that is not a radio view inside a radio frame, the
    // command does nothing.
    auto* radioView = views.empty() ? nullptr : dynamic_cast<CRadioView*>(views.front());
    auto* frame = radioView ? dynamic_cast<CRadioFrame*>(radioView->GetParentFrame()) : nullptr;
    if (frame) frame->EditLockOutMap(range);
}

// ---- Template and resources ----

CMultiDocTemplate* CreateRangeEditorTemplate() {
    return new CMultiDocTemplate(IDR_RANGE_EDITOR, RUNTIME_CLASS(CRangeDoc), RUNTIME_CLASS(CRangeFrame),
                                 RUNTIME_CLASS(CRangeView));
}

void AddRangeEditorResources() {
    // Newline-separated parts in the order MFC's document templates read them: window title,
    // document name, name in the New list, file filter text and file extension.
    CResourceModule& m = VeltrimResources();
    m.AddString(IDR_RANGE_EDITOR, "Range\nRange\nSearch Range\nSearch ranges (*.qwr)\n.qwr");
    m.AddIcon(IDR_RANGE_EDITOR, GlyphImage(Glyph::Spectrum, QColor(30, 90, 200), 32, 32));
    // The main window's menu, and Save As: a range whose save failed can go elsewhere.
    m.AddMenu(IDR_RANGE_EDITOR, DocumentMainMenu());
    // The text before the newline is the status bar prompt, the text after it the tooltip.
    m.AddString(ID_RANGE_FILL_FROM_BAND, "Fill the range from a band table\nBand Table");
    m.AddString(ID_RANGE_RADIO_TYPE, "Change the radio type of the range\nRadio Type");
    m.AddString(ID_RANGE_LOCK_OUT_MAP, "Edit the lock-out map of the range\nLock Out Map");
    AddGlyphToolBar(m, IDR_RANGE_TOOLS,
                    {{ID_RANGE_FILL_FROM_BAND, Glyph::Bars, QColor(200, 120, 20)},
                     {ID_RANGE_RADIO_TYPE, Glyph::Radio, QColor(40, 110, 200)},
                     {ID_RANGE_LOCK_OUT_MAP, Glyph::Target, QColor(190, 40, 40)}});
}
