// The property grid: categories of items, each a caption and a value the user edits in place.
// Items are bound to a member of the program: a list of (text, value) choices to an int, a
// real number to a double, a whole number to a long. When the user commits a value the member
// is written and the grid calls ForwardNotification(XTP_PGN_ITEMVALUE_CHANGED, item); the
// default sends WM_XTP_PROPERTYGRID_NOTIFY with the same words to the owner. A value that does
// not parse is refused: the member keeps its value and nothing is told.
#pragma once

#include "mfc/wnd.h"

#include <memory>
#include <utility>
#include <vector>

class CXTPPropertyGrid;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr UINT WM_XTP_PROPERTYGRID_NOTIFY = WM_USER + 0x1A50;
inline constexpr WPARAM XTP_PGN_ITEMVALUE_CHANGED = 3;

// Choices of a list item: texts with their values.
class CXTPPropertyGridItemConstraints {
public:
    int AddConstraint(LPCSTR text, DWORD_PTR value = 0);
    int GetCount() const { return int(choices_.size()); }
    // Empty when out of range.
    CString GetAt(int index) const;
    DWORD_PTR GetConstraintAt(int index) const;
    // The index of the choice with that value, -1 when none.
    int FindValue(DWORD_PTR value) const;
    void RemoveAll() { choices_.clear(); }

private:
    std::vector<std::pair<CString, DWORD_PTR>> choices_;
};

class CXTPPropertyGridItem {
public:
    explicit CXTPPropertyGridItem(LPCSTR caption);
    virtual ~CXTPPropertyGridItem();

    CString GetCaption() const { return caption_; }
    CString GetDescription() const { return description_; }
    void SetDescription(LPCSTR text) { description_ = text ? text : ""; }
    // The value as text.
    virtual CString GetValue() const { return value_; }
    // Sets the value by code: no notification.
    virtual void SetValue(LPCSTR value) {
        value_ = value ? value : "";
        Refresh();
    }
    BOOL IsHidden() const { return hidden_; }
    void SetHidden(BOOL hidden);
    CXTPPropertyGridItemConstraints* GetConstraints() { return &constraints_; }
    virtual BOOL IsCategory() const { return FALSE; }

    // Children (categories hold items); takes ownership.
    CXTPPropertyGridItem* AddChildItem(CXTPPropertyGridItem* item);
    int GetChildCount() const { return int(children_.size()); }
    CXTPPropertyGridItem* GetChild(int index) const;
    void Expand();
    void Collapse();
    BOOL IsExpanded() const { return expanded_; }
    CXTPPropertyGrid* GetGrid() const { return grid_; }

    // The user's text for the value: TRUE when it was taken (the bound member is written).
    virtual BOOL OnValueChanged(const CString& text);

protected:
    void Refresh();
    CString caption_;
    CString description_;
    CString value_;
    CXTPPropertyGridItemConstraints constraints_;

private:
    friend class CXTPPropertyGrid;
    std::vector<std::unique_ptr<CXTPPropertyGridItem>> children_;
    CXTPPropertyGrid* grid_ = nullptr;
    QTreeWidgetItem* row_ = nullptr;
    BOOL hidden_ = FALSE;
    BOOL expanded_ = FALSE;
};

class CXTPPropertyGridItemCategory : public CXTPPropertyGridItem {
public:
    explicit CXTPPropertyGridItemCategory(LPCSTR caption) : CXTPPropertyGridItem(caption) {}
    BOOL IsCategory() const override { return TRUE; }
};

// A choice among the constraints, bound to an int holding the chosen value.
class CXTPPropertyGridItemEnum : public CXTPPropertyGridItem {
public:
    CXTPPropertyGridItemEnum(LPCSTR caption, int value = 0, int* bound = nullptr);
    int GetEnum() const { return value_; }
    void SetEnum(int value);
    CString GetValue() const override;
    BOOL OnValueChanged(const CString& text) override;

private:
    int value_;
    int* bound_;
};

// A real number shown with `format` ("%0.2f" by default), bound to a double.
class CXTPPropertyGridItemDouble : public CXTPPropertyGridItem {
public:
    CXTPPropertyGridItemDouble(LPCSTR caption, double value = 0, LPCSTR format = nullptr,
                               double* bound = nullptr);
    double GetDouble() const { return value_; }
    void SetDouble(double value);
    CString GetValue() const override;
    BOOL OnValueChanged(const CString& text) override;

private:
    double value_;
    CString format_;
    double* bound_;
};

// A whole number, bound to a long.
class CXTPPropertyGridItemNumber : public CXTPPropertyGridItem {
public:
    CXTPPropertyGridItemNumber(LPCSTR caption, long value = 0, long* bound = nullptr);
    long GetNumber() const { return value_; }
    void SetNumber(long value);
    CString GetValue() const override;
    BOOL OnValueChanged(const CString& text) override;

private:
    long value_;
    long* bound_;
};

class CXTPPropertyGrid : public CWnd {
    DECLARE_DYNAMIC(CXTPPropertyGrid)
public:
    CXTPPropertyGrid();
    ~CXTPPropertyGrid() override;
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP);

    CXTPPropertyGridItemCategory* AddCategory(LPCSTR caption);
    int GetCategoryCount() const { return int(categories_.size()); }
    CXTPPropertyGridItem* GetCategory(int index) const;
    // The item of that caption anywhere in the grid; null when none.
    CXTPPropertyGridItem* FindItem(LPCSTR caption) const;

    // The description area under the items: the selected item's caption and description.
    void ShowHelp(BOOL show = TRUE);
    BOOL IsHelpVisible() const { return help_; }
    void SetVariableItemsHeight(BOOL variable = TRUE);
    // Kept for the program to read back; every theme draws in the platform's look.
    void SetTheme(int theme) { theme_ = theme; }
    int GetCurrentTheme() const { return theme_; }
    void SetShowInplaceButtonsAlways(BOOL show) { buttonsAlways_ = show; }
    BOOL IsShowInplaceButtonsAlways() const { return buttonsAlways_; }
    void SetBorderStyle(int style) { border_ = style; }
    int GetBorderStyle() const { return border_; }

    // The width that shows every caption and every value's editor whole (captions and values
    // share the width equally); 0 before the window exists.
    int GetIdealWidth() const;
    // The editor of an item's value (a combo box for a list item, a line edit otherwise); null
    // for a category or before the window exists.
    QWidget* GetValueEditor(const CXTPPropertyGridItem* item) const;
    // The user's commit of `text` for `item`: the item takes it and the owner is told.
    BOOL CommitValue(CXTPPropertyGridItem* item, const CString& text);

    // Tells the owner of a change; a derived grid passes it where it wants.
    virtual LRESULT ForwardNotification(WPARAM wParam, LPARAM lParam);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    friend class CXTPPropertyGridItem;
    void Attach(CXTPPropertyGridItem* item, QTreeWidgetItem* parentRow);
    void ShowValue(CXTPPropertyGridItem* item);
    void ShowDescription();

    std::vector<std::unique_ptr<CXTPPropertyGridItemCategory>> categories_;
    QTreeWidget* tree_ = nullptr;
    QLabel* description_ = nullptr;
    BOOL help_ = FALSE;
    int theme_ = 0;
    BOOL buttonsAlways_ = FALSE;
    int border_ = 0;
};
