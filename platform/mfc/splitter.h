// CSplitterWnd: a static splitter of rows and columns of panes on QSplitter. Each pane is a
// child window with the pane id of its place (IdFromRowCol); a window created with that id as a
// child of the splitter goes into its pane. The last row and column take what the others leave.
#pragma once

#include "mfc/wnd.h"

#include <vector>

class QSplitter;
struct CCreateContext;

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    virtual BOOL CreateStatic(CWnd* parent, int rows, int columns, DWORD style = WS_CHILD | WS_VISIBLE,
                              UINT id = AFX_IDW_PANE_FIRST);
    // A view of that class in a pane, `initialSize` its ideal size. FALSE when it cannot be made.
    virtual BOOL CreateView(int row, int column, const CRuntimeClass* viewClass, SIZE initialSize,
                            CCreateContext* context);
    CWnd* GetPane(int row, int column) const;
    int IdFromRowCol(int row, int column) const { return int(AFX_IDW_PANE_FIRST) + row * 16 + column; }
    BOOL IsChildPane(CWnd* wnd, int* row, int* column) const;
    int GetRowCount() const { return rows_; }
    int GetColumnCount() const { return columns_; }
    void SetRowInfo(int row, int ideal, int minimum);
    void GetRowInfo(int row, int& current, int& minimum) const;
    void SetColumnInfo(int column, int ideal, int minimum);
    void GetColumnInfo(int column, int& current, int& minimum) const;
    // Applies the ideal sizes.
    virtual void RecalcLayout();

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnChildWindowCreated(CWnd* child) override;

private:
    QWidget* Cell(int row, int column) const;
    void PlacePane(CWnd* pane);

    int rows_ = 0;
    int columns_ = 0;
    QSplitter* outer_ = nullptr;
    std::vector<QSplitter*> rowSplitters_;
    std::vector<QWidget*> cells_;
    std::vector<int> rowIdeal_, rowMinimum_, columnIdeal_, columnMinimum_;
};
