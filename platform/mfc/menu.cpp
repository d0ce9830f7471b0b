/*
 * Wraps a QMenu behind the Windows menu calls: a tree of Qt actions is built from a resource or
 * item by item, and each plain action carries its command id as a property. Lookups by position or
 * command go through one helper, which the calls that read, change or remove items share. The
 * object that creates the root QMenu deletes it, while sub-menus are reached through cached
 * wrappers that own nothing. Showing the menu runs Qt's own loop, tells the owner as each pop-up
 * opens, then returns or posts the chosen id.
 */
#include "mfc/precompiled.h"

#include "mfc/menu.h"

#include "mfc/wnd.h"
#include "mfc/wnd_internal.h"

#include <QAction>
#include <QMenu>

using mfc_internal::ToQString;

namespace {

// The menu's left edge, right edge or middle at x, as TrackPopupMenu's flags ask; its top at y.
QPoint PopupPosition(UINT flags, int x, int y, const QSize& size) {
    // TPM_LEFTALIGN is 0 and cannot be tested, so it is the fall-through; right wins if both other
    // bits are set. With x 300 and a menu 120 wide the left edge is 180, 240 or 300.
    if (flags & TPM_RIGHTALIGN) return QPoint(x - size.width(), y);
    if (flags & TPM_CENTERALIGN) return QPoint(x - size.width() / 2, y);
    return QPoint(x, y);
}

const char* const kCommandProperty = "veltrimCommand";

} // namespace

CMenu::CMenu() = default;

CMenu::~CMenu() {
    DestroyMenu();
}

// An action without the property, such as a separator or a pop-up's own action, reads as 0, the
// same as no action at all. Command id 0 therefore means "no command" throughout.
UINT CMenu::CommandOf(const QAction* action) {
    return action ? action->property(kCommandProperty).toUInt() : 0;
}

BOOL CMenu::CreateMenu() {
    return CreatePopupMenu();
}

BOOL CMenu::CreatePopupMenu() {
    DestroyMenu();
    menu_ = new QMenu;
    ownsMenu_ = true;
    return TRUE;
}

// The wrappers go first, so pointers handed out by GetSubMenu and AllPopups end here, as they do
// on a reload. A wrapper's own destructor comes through here too, and its false ownsMenu_ keeps it
// from deleting a QMenu that belongs to its parent menu.
BOOL CMenu::DestroyMenu() {
    subMenus_.clear();
    if (!menu_) return FALSE;
    if (ownsMenu_) delete menu_;
    menu_ = nullptr;
    ownsMenu_ = false;
    return TRUE;
}

// An unknown id returns before anything is touched, so the menu already loaded stays.
BOOL CMenu::LoadMenu(UINT resourceId) {
    const MenuResource* resource = AfxFindMenu(resourceId);
    return resource ? LoadMenuIndirect(*resource) : FALSE;
}

BOOL CMenu::LoadMenuIndirect(const MenuResource& resource) {
    CreateMenu();
    Build(menu_, resource.items);
    return TRUE;
}

// Recurses once per nested pop-up. An item with children becomes a pop-up even without MF_POPUP,
// and a pop-up's id is not stored, so it cannot be found by command.
void CMenu::Build(QMenu* menu, const std::vector<MenuItemResource>& items) {
    for (const MenuItemResource& item : items) {
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
        } else if ((item.flags & MF_POPUP) || !item.items.empty()) {
            QMenu* sub = menu->addMenu(ToQString(item.text.c_str()));
            Build(sub, item.items);
            if (item.flags & (MF_GRAYED | MF_DISABLED)) sub->menuAction()->setEnabled(false);
        } else {
            QAction* action = menu->addAction(ToQString(item.text.c_str()));
            action->setProperty(kCommandProperty, item.id);
            if (item.flags & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            if (item.flags & (MF_GRAYED | MF_DISABLED)) action->setEnabled(false);
        }
    }
}

// One wrapper per QMenu is kept in this object, so repeated calls give the same pointer. The list
// holds unique_ptrs, so its growth does not move wrappers already handed out.
CMenu* CMenu::WrapperFor(QMenu* menu) const {
    if (!menu) return nullptr;
    for (const auto& wrapper : subMenus_)
        if (wrapper->menu_ == menu) return wrapper.get();
    auto wrapper = std::make_unique<CMenu>();
    wrapper->menu_ = menu;
    wrapper->ownsMenu_ = false;
    subMenus_.push_back(std::move(wrapper));
    return subMenus_.back().get();
}

UINT CMenu::GetMenuItemCount() const {
    return menu_ ? UINT(menu_->actions().size()) : UINT(-1);
}

UINT CMenu::GetMenuItemID(int position) const {
    if (!menu_ || position < 0 || position >= menu_->actions().size()) return 0;
    QAction* action = menu_->actions().at(position);
    if (action->menu()) return UINT(-1);
    return action->isSeparator() ? 0 : CommandOf(action);
}

CMenu* CMenu::GetSubMenu(int position) const {
    if (!menu_ || position < 0 || position >= menu_->actions().size()) return nullptr;
    return WrapperFor(menu_->actions().at(position)->menu());
}

std::vector<CMenu*> CMenu::AllPopups() {
    std::vector<CMenu*> popups;
    if (!menu_) return popups;
    popups.push_back(this);
    // Walks by index because the loop appends to the vector it reads, which would invalidate
    // iterators. Wrappers made here, even for deeper levels, are held by this object.
    for (std::size_t i = 0; i < popups.size(); ++i) {
        CMenu* popup = popups[i];
        for (QAction* action : popup->menu_->actions())
            if (action->menu()) popups.push_back(WrapperFor(action->menu()));
    }
    return popups;
}

QAction* CMenu::FindCommand(UINT id) const {
    // Separators read as 0, so a search for 0 would match one of them.
    if (!menu_ || id == 0) return nullptr;
    std::vector<QMenu*> pending{menu_};
    while (!pending.empty()) {
        QMenu* menu = pending.back();
        pending.pop_back();
        // A menu's own items are checked before its pop-ups are opened, so with duplicate ids the
        // one nearer the top of a branch wins.
        for (QAction* action : menu->actions()) {
            if (action->menu())
                pending.push_back(action->menu());
            else if (CommandOf(action) == id)
                return action;
        }
    }
    return nullptr;
}

// By position only this menu's own items count; by command the search covers nested pop-ups as
// well.
QAction* CMenu::ItemAt(UINT item, UINT flags) const {
    if (!menu_) return nullptr;
    if (flags & MF_BYPOSITION) {
        const auto actions = menu_->actions();
        return item < UINT(actions.size()) ? actions.at(int(item)) : nullptr;
    }
    return FindCommand(item);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    QAction* action = ItemAt(item, flags);
    text = action ? CString(action->text().toLocal8Bit().toStdString()) : CString();
    return text.GetLength();
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
    QAction* action = ItemAt(item, flags);
    if (!action) return UINT(-1);
    UINT state = 0;
    if (action->isSeparator()) state |= MF_SEPARATOR;
    // A pop-up's item count sits above the low byte: three items add 0x300 to the flags.
    if (action->menu()) state |= MF_POPUP | (UINT(action->menu()->actions().size()) << 8);
    if (action->isChecked()) state |= MF_CHECKED;
    if (!action->isEnabled()) state |= MF_GRAYED;
    return state;
}

// Gives null only for a pop-up without a QMenu, which the callers turn into FALSE. The new action
// is not yet in the menu; the caller places it.
QAction* CMenu::MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    if (flags & MF_SEPARATOR) {
        auto* separator = new QAction(menu_);
        separator->setSeparator(true);
        return separator;
    }
    if (flags & MF_POPUP) {
        auto* popup = reinterpret_cast<CMenu*>(idOrPopup);
        if (!popup || !popup->menu_) return nullptr;
        // The pop-up now belongs to this menu, as in Windows.
        QMenu* sub = popup->menu_;
        // The window flags are passed on because setParent with a parent alone clears them, and
        // the pop-up would become an embedded child widget.
        sub->setParent(menu_, sub->windowFlags());
        // The caller's CMenu can still be used to reach the pop-up, but destroying it no longer
        // deletes the QMenu.
        popup->ownsMenu_ = false;
        sub->setTitle(QString::fromLocal8Bit(text ? text : ""));
        return sub->menuAction();
    }
    auto* action = new QAction(QString::fromLocal8Bit(text ? text : ""), menu_);
    action->setProperty(kCommandProperty, UINT(idOrPopup));
    if (flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    if (flags & (MF_GRAYED | MF_DISABLED)) action->setEnabled(false);
    return action;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    if (!menu_) return FALSE;
    QAction* action = MakeItem(flags, idOrPopup, text);
    if (!action) return FALSE;
    menu_->addAction(action);
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    if (!menu_) return FALSE;
    QAction* before = ItemAt(position, flags);
    QAction* action = MakeItem(flags, idOrPopup, text);
    if (!action) return FALSE;
    QMenu* container =
        before && before->parentWidget() ? qobject_cast<QMenu*>(before->parentWidget()) : menu_;
    if (!container) container = menu_;
    container->insertAction(before, action);
    return TRUE;
}

// The flags serve twice: MF_BYPOSITION selects the item, the rest give its new state. Leaving out
// the grey flags enables the item, while a null text keeps the caption.
BOOL CMenu::ModifyMenu(UINT item, UINT flags, UINT_PTR id, LPCSTR text) {
    QAction* action = ItemAt(item, flags);
    if (!action) return FALSE;
    if (text) action->setText(QString::fromLocal8Bit(text));
    if (!action->menu() && !(flags & MF_POPUP)) action->setProperty(kCommandProperty, UINT(id));
    action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    if (flags & MF_CHECKED) action->setCheckable(true), action->setChecked(true);
    return TRUE;
}

// Detaches the action without deleting it; it lives on until its Qt parent goes.
BOOL CMenu::RemoveMenu(UINT item, UINT flags) {
    QAction* action = ItemAt(item, flags);
    if (!action) return FALSE;
    for (QWidget* widget : action->associatedWidgets())
        widget->removeAction(action);
    return TRUE;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check) {
    QAction* action = ItemAt(item, check & MF_BYPOSITION);
    if (!action) return UINT(-1);
    const UINT previous = action->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    // Qt shows a check only on a checkable action, and items start without that.
    action->setCheckable(true);
    action->setChecked((check & MF_CHECKED) != 0);
    return previous;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
    QAction* action = ItemAt(item, enable & MF_BYPOSITION);
    if (!action) return UINT(-1);
    const UINT previous = action->isEnabled() ? MF_ENABLED : MF_GRAYED;
    action->setEnabled(!(enable & (MF_GRAYED | MF_DISABLED)));
    return previous;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT) {
    if (!menu_) return FALSE;
    std::vector<QMetaObject::Connection> connections;
    if (owner) {
        // The handle is captured, not the pointer: the owner may be destroyed while the menu is
        // open, and the lookup then finds nothing.
        const HWND hwnd = owner->m_hWnd;
        for (CMenu* popup : AllPopups()) {
            connections.push_back(QObject::connect(popup->menu_, &QMenu::aboutToShow, [hwnd, popup] {
                if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd))
                    wnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
            }));
        }
    }
    QAction* chosen = menu_->exec(PopupPosition(flags, x, y, menu_->sizeHint()));
    // The connections would otherwise outlive this call, and the next showing would send
    // WM_INITMENUPOPUP twice.
    for (const auto& connection : connections)
        QObject::disconnect(connection);
    const UINT id = CommandOf(chosen);
    if (flags & TPM_RETURNCMD) return BOOL(id);
    // Posted, not sent, so the command runs after this call has returned. The zero high word marks
    // it as coming from a menu.
    if (id && owner && !(flags & TPM_NONOTIFY)) owner->PostMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    return id ? TRUE : FALSE;
}
