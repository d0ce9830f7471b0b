// CMenu: a menu bar or pop-up menu on QMenu, built from a menu resource or item by item. A
// frame shows its menu in its menu bar and turns the chosen item into WM_COMMAND; before a
// pop-up opens the frame runs the items' update-UI handlers.
#pragma once

#include "mfc/cstr.h"
#include "mfc/geometry.h"
#include "mfc/object.h"
#include "mfc/resources.h"

#include <memory>
#include <vector>

class QAction;
class QMenu;
class CWnd;

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu : public CObject {
public:
    CMenu();
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // From the resource chain; FALSE when no module has the menu.
    BOOL LoadMenu(UINT resourceId);
    BOOL LoadMenuIndirect(const MenuResource& resource);
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    BOOL IsCreated() const { return menu_ != nullptr; }

    UINT GetMenuItemCount() const;
    // The command id at `position`: 0 for a separator, (UINT)-1 for a pop-up.
    UINT GetMenuItemID(int position) const;
    CMenu* GetSubMenu(int position) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    UINT GetMenuState(UINT item, UINT flags) const;

    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL ModifyMenu(UINT item, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
    BOOL RemoveMenu(UINT item, UINT flags);
    BOOL DeleteMenu(UINT item, UINT flags) { return RemoveMenu(item, flags); }
    // Answers the previous state (MF_CHECKED / MF_UNCHECKED, MF_GRAYED / MF_ENABLED), or
    // (UINT)-1 when the item does not exist.
    UINT CheckMenuItem(UINT item, UINT check);
    UINT EnableMenuItem(UINT item, UINT enable);

    // Shows the menu at a screen point. With TPM_RETURNCMD answers the chosen command (0 for
    // none) without sending it; otherwise the owner receives WM_COMMAND and the answer is TRUE
    // when an item was chosen. The owner gets WM_INITMENUPOPUP first.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

    QMenu* GetQMenu() const { return menu_; }
    // The item of that command anywhere in the menu, or null.
    QAction* FindCommand(UINT id) const;
    // Every pop-up below this menu, this one first.
    std::vector<CMenu*> AllPopups();
    static UINT CommandOf(const QAction* action);

private:
    QAction* ItemAt(UINT item, UINT flags) const;
    CMenu* WrapperFor(QMenu* menu) const;
    void Build(QMenu* menu, const std::vector<MenuItemResource>& items);
    QAction* MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text);

    QMenu* menu_ = nullptr;
    bool ownsMenu_ = false;
    mutable std::vector<std::unique_ptr<CMenu>> subMenus_;
};
