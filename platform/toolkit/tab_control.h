// The toolkit's tab control: tabs with a caption, an image and a page window; the selected
// tab's page fills the page area under the tabs, the others are hidden. A change of selection,
// by code or by a click, tells the parent TCN_SELCHANGE through WM_NOTIFY once the new page
// shows. The paint manager's appearance picks the look: 10 flat document tabs, any other value
// (9 by default) raised tabs.
#pragma once

#include "mfc/wnd.h"

#include <memory>
#include <vector>

class CImageList;
class CXTPTabControl;
class QTabBar;

inline constexpr int xtpTabAppearancePropertyPage = 9;
inline constexpr int xtpTabAppearanceFlat = 10;

class CXTPTabManagerItem {
public:
    CString GetCaption() const { return caption_; }
    void SetCaption(LPCSTR caption);
    int GetImageIndex() const { return image_; }
    void SetImageIndex(int image);
    // The page window's handle (0: none).
    HWND GetHandle() const { return page_; }
    void SetHandle(HWND page);
    int GetIndex() const;
    BOOL IsSelected() const;
    void Select();

private:
    friend class CXTPTabControl;
    CXTPTabControl* control_ = nullptr;
    CString caption_;
    int image_ = -1;
    HWND page_ = 0;
};

class CXTPTabPaintManager {
public:
    void SetAppearance(int appearance);
    int GetAppearance() const { return appearance_; }
    void DisableLunaColors(BOOL disable) { lunaDisabled_ = disable; }
    BOOL IsLunaColorsDisabled() const { return lunaDisabled_; }
    BOOL m_bHotTracking = FALSE;
    BOOL m_bBoldSelected = FALSE;

private:
    friend class CXTPTabControl;
    CXTPTabControl* control_ = nullptr;
    int appearance_ = xtpTabAppearancePropertyPage;
    BOOL lunaDisabled_ = TRUE;
};

class CXTPTabControl : public CWnd {
    DECLARE_DYNCREATE(CXTPTabControl)
public:
    CXTPTabControl();
    ~CXTPTabControl() override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Index past the end appends; answers the item (null without a window).
    CXTPTabManagerItem* InsertItem(int index, LPCSTR caption, HWND page = 0, int image = -1);
    int GetItemCount() const { return int(items_.size()); }
    // Null when out of range.
    CXTPTabManagerItem* GetItem(int index) const;
    // The item's page window is left alone (its owner destroys it).
    BOOL DeleteItem(int index);
    void DeleteAllItems();
    CXTPTabManagerItem* GetSelectedItem() const;
    int GetCurSel() const;
    // Out of range: nothing.
    void SetSelectedItem(CXTPTabManagerItem* item);
    void SetCurSel(int index);
    // The area the pages show in, in the control's client coordinates.
    CRect GetPageRect() const;
    void SetImageList(CImageList* images);
    CXTPTabPaintManager* GetPaintManager() { return &paint_; }

    // Places the pages again (after a size change or a new page).
    void Reposition();
    void ApplyAppearance();
    QTabBar* Bar() const { return bar_; }

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    friend class CXTPTabManagerItem;
    void ShowItem(int index);
    void OnBarChanged(int index);
    std::vector<std::unique_ptr<CXTPTabManagerItem>> items_;
    CXTPTabPaintManager paint_;
    CImageList* images_ = nullptr;
    QTabBar* bar_ = nullptr;
    int shown_ = -1;
    bool quiet_ = false;
};
