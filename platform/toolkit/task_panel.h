// The task panel: a column of groups, each a caption over a list of link items with icons.
// A click on an item tells the owner WM_XTP_TASKPANEL_NOTIFY with XTP_TPN_CLICK and the item
// (GetID names it). Captions not given come from the string resource of the id; icons are the
// images of the panel's image list (a bitmap strip from the resource chain).
#pragma once

#include "mfc/image_list.h"
#include "mfc/wnd.h"

#include <memory>
#include <vector>

class CXTPTaskPanel;
class CXTPTaskPanelGroup;
class QToolButton;
class QVBoxLayout;
class QWidget;

inline constexpr UINT WM_XTP_TASKPANEL_NOTIFY = WM_USER + 0x1A52;
inline constexpr WPARAM XTP_TPN_CLICK = 1;

class CXTPTaskPanelGroupItem {
public:
    UINT GetID() const { return id_; }
    CString GetCaption() const { return caption_; }
    void SetCaption(LPCSTR caption);
    int GetIconIndex() const { return icon_; }
    // The icon may change while the panel shows (an option's on/off mark).
    void SetIconIndex(int index);
    CXTPTaskPanelGroup* GetGroup() const { return group_; }
    QToolButton* Button() const { return button_; }

private:
    friend class CXTPTaskPanelGroup;
    friend class CXTPTaskPanel;
    void Show();
    UINT id_ = 0;
    CString caption_;
    int icon_ = -1;
    CXTPTaskPanelGroup* group_ = nullptr;
    QToolButton* button_ = nullptr;
};

class CXTPTaskPanelGroup {
public:
    UINT GetID() const { return id_; }
    CString GetCaption() const { return caption_; }
    // A link item; its caption is the string resource of `id` unless given.
    CXTPTaskPanelGroupItem* AddLinkItem(UINT id, int iconIndex = -1, LPCSTR caption = nullptr);
    int GetItemCount() const { return int(items_.size()); }
    // Null when out of range.
    CXTPTaskPanelGroupItem* GetAt(int index) const;
    CXTPTaskPanelGroupItem* FindItem(UINT id) const;
    void SetSpecialGroup(BOOL special = TRUE);
    BOOL IsSpecialGroup() const { return special_; }
    void SetExpanded(BOOL expanded);
    BOOL IsExpanded() const { return expanded_; }
    CXTPTaskPanel* GetTaskPanel() const { return panel_; }

private:
    friend class CXTPTaskPanel;
    friend class CXTPTaskPanelGroupItem;
    void Build(QWidget* host, QVBoxLayout* layout);
    void ShowHeader();
    UINT id_ = 0;
    CString caption_;
    BOOL special_ = FALSE;
    BOOL expanded_ = TRUE;
    CXTPTaskPanel* panel_ = nullptr;
    std::vector<std::unique_ptr<CXTPTaskPanelGroupItem>> items_;
    QToolButton* header_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
};

class CXTPTaskPanel : public CWnd {
    DECLARE_DYNAMIC(CXTPTaskPanel)
public:
    CXTPTaskPanel();
    ~CXTPTaskPanel() override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Caption from the string resource of `id` unless given.
    CXTPTaskPanelGroup* AddGroup(UINT id, LPCSTR caption = nullptr);
    int GetGroupCount() const { return int(groups_.size()); }
    CXTPTaskPanelGroup* GetAt(int index) const;
    // The item of that id in any group; null when none.
    CXTPTaskPanelGroupItem* FindItem(UINT id) const;

    // Icons `size` pixels wide cut from bitmap resource `bitmapId` (through the resource
    // chain); a missing bitmap leaves the panel without icons. FALSE then.
    BOOL SetIconsFromResource(UINT bitmapId, int size = 16, COLORREF mask = RGB(192, 192, 192));
    CImageList* GetImageList() { return &images_; }
    // Space around the panel's content (left, top, right, bottom) and between groups.
    void SetMargins(int left, int top, int right, int bottom, int middle);
    // The width that shows every caption whole in a panel `height` high: the widest item's,
    // with the scroll bar's beside it when the groups are taller than that.
    int FittingWidth(int height) const;

    // The user's click on `item`: the owner is told.
    void OnClick(CXTPTaskPanelGroupItem* item);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    friend class CXTPTaskPanelGroup;
    friend class CXTPTaskPanelGroupItem;
    std::vector<std::unique_ptr<CXTPTaskPanelGroup>> groups_;
    CImageList images_;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};
