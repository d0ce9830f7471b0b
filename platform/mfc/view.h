// Views: CView shows a document and draws in OnDraw; CScrollView scrolls a drawing larger than
// the window; CFormView shows a dialog template's controls and exchanges data with them.
// A view created by a frame deletes itself when its window goes.
#pragma once

#include "mfc/dialog_template.h"
#include "mfc/wnd.h"

class CDocument;
class CPrintInfo;
class QAbstractScrollArea;
class QPrinter;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // Draws the view; OnPaint calls it after OnPrepareDC. The base draws nothing.
    virtual void OnDraw(CDC* dc);
    // Before drawing, and before each printed page (then with `printInfo`: the default prints
    // one page unless the page count is known).
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* printInfo = nullptr);

    // Printing (see print_info.h).
    virtual BOOL OnPreparePrinting(CPrintInfo* info);
    // The print dialog (not for a preview or a direct job); FALSE when the operator cancels.
    BOOL DoPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    // ID_FILE_PRINT and ID_FILE_PRINT_PREVIEW, for views that take them in their maps.
    void OnFilePrint();
    void OnFilePrintPreview();
    // The page loop on `printer`; FALSE when the printer cannot be drawn on.
    BOOL PrintPages(QPrinter* printer, CPrintInfo* info);
    // The first update, once the frame and its views exist (WM_INITIALUPDATE). The base calls
    // OnUpdate(null, 0, null).
    virtual void OnInitialUpdate();
    // The document changed; the base repaints.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    virtual void OnActivateFrame(UINT /*state*/, CFrameWnd* /*frame*/) {}

    // The view's own map, then its document's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CDocument* m_pDocument = nullptr;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnPaint();
    int OnMouseActivate(CWnd* desktopWnd, UINT hitTest, UINT message);
    LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);
    // The idle pass: push buttons whose click no handler takes are shown disabled.
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    CScrollView();
    ~CScrollView() override;

    static const CSize sizeDefault;
    // MM_TEXT only: sizes in pixels. Zero page and line sizes mean a tenth and a hundredth.
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault,
                        const SIZE& line = sizeDefault);
    CSize GetTotalSize() const { return total_; }
    CPoint GetScrollPosition() const { return position_; }
    CPoint GetDeviceScrollPosition() const { return position_; }
    void ScrollToPosition(POINT position);
    // Makes the frame just large enough for the whole scroll area.
    void ResizeParentToFit(BOOL shrinkOnly = TRUE);

    // Moves the view by `delta` (limited to the scroll range); FALSE when nothing moves. With
    // doScroll FALSE only answers whether it would.
    virtual BOOL OnScrollBy(CSize delta, BOOL doScroll = TRUE);
    // A scroll-bar action (SB_LINEUP, SB_PAGEDOWN, ... in the low byte for the horizontal bar,
    // the high byte for the vertical one; 0xFF for none) as OnScrollBy.
    virtual BOOL OnScroll(UINT scrollCode, UINT position, BOOL doScroll = TRUE);
    // The bars' positions (SB_HORZ, SB_VERT), for OnScrollBy overrides that move the view
    // themselves. SetScrollPos answers the previous position.
    int SetScrollPos(int bar, int position, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    int GetScrollLimit(int bar) const;
    void OnPrepareDC(CDC* dc, CPrintInfo* printInfo = nullptr) override;

    QWidget* GetClientWidget() const override;
    QWidget* GetChildHost() const override;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    QAbstractScrollArea* ScrollArea() const;
    void UpdateBars();
    void ScrollBarMoved();

private:
    QWidget* canvas_ = nullptr;
    CSize total_;
    CSize page_;
    CSize line_;
    CPoint position_;
    bool updatingBars_ = false;
};

class CFormView : public CScrollView {
    DECLARE_DYNAMIC(CFormView)
public:
    explicit CFormView(UINT templateId);
    explicit CFormView(const DialogTemplate* dialogTemplate);

    // Creates the view and its template's controls; FALSE when no module has the template.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    // Exchanges data with the controls (UpdateData(FALSE)), then the scroll view's update.
    void OnInitialUpdate() override;
    UINT GetTemplateId() const { return m_nIDTemplate; }
    // Scrolls over what the controls need now: lists filled and captions set after the form was
    // built can need more room than its empty controls did.
    void FitScrollSizes();

    UINT m_nIDTemplate;

protected:
    const DialogTemplate* dialogTemplate_ = nullptr;
};
