/*
 * Shows one page window at a time under a QTabBar. items_ and the bar's tabs run in parallel by
 * index, so insertion and removal change both, with quiet_ holding back the bar's signal while
 * they differ. A selection made by click or by code reaches OnBarChanged, which lays out the pages
 * through Reposition and then notifies the parent. Items and the paint manager hold a pointer back
 * to the control and pass their changes to it.
 */
#include "mfc/precompiled.h"

#include "toolkit/tab_control.h"

#include "mfc/image_list.h"
#include "mfc/wnd_internal.h"

#include <QEvent>

#include <QTabBar>
#include <algorithm>

IMPLEMENT_DYNCREATE(CXTPTabControl, CWnd)

using namespace mfc_internal;

// CXTPTabManagerItem

void CXTPTabManagerItem::SetCaption(LPCSTR caption) {
    caption_ = caption ? caption : "";
    if (control_) control_->ShowItem(GetIndex());
}

void CXTPTabManagerItem::SetImageIndex(int image) {
    image_ = image;
    if (control_) control_->ShowItem(GetIndex());
}

void CXTPTabManagerItem::SetHandle(HWND page) {
    page_ = page;
    if (control_) control_->Reposition();
}

// The position is searched for each time because inserting or deleting other tabs shifts it. An
// item without a control gives -1, which ShowItem and SetCurSel ignore.
int CXTPTabManagerItem::GetIndex() const {
    if (!control_) return -1;
    for (int i = 0; i < control_->GetItemCount(); ++i)
        if (control_->GetItem(i) == this) return i;
    return -1;
}

BOOL CXTPTabManagerItem::IsSelected() const {
    return control_ && control_->GetSelectedItem() == this;
}

void CXTPTabManagerItem::Select() {
    if (control_) control_->SetSelectedItem(this);
}

// CXTPTabPaintManager

void CXTPTabPaintManager::SetAppearance(int appearance) {
    appearance_ = appearance;
    // Before the window exists this only stores the value; CreateWidget applies it once the bar is
    // made.
    if (control_) control_->ApplyAppearance();
}

// CXTPTabControl

CXTPTabControl::CXTPTabControl() {
    paint_.control_ = this;
}

// The window goes while the members are still alive, since the resize hook and the tab signal call
// into this object.
CXTPTabControl::~CXTPTabControl() {
    if (m_hWnd) DestroyWindow();
}

BOOL CXTPTabControl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("XTPTabControl", nullptr, style, rect, parent, id);
}

QWidget* CXTPTabControl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "XTPTabControl";
    auto* host = new QWidget(parentWidget);
    bar_ = new QTabBar(host);
    bar_->setExpanding(false);
    bar_->setDrawBase(true);
    // Both go with the widget, which goes before this object.
    QObject::connect(bar_, &QTabBar::currentChanged, bar_, [this](int index) { OnBarChanged(index); });
    new EventHook(host, [this](QEvent* event) {
        if (event->type() == QEvent::Resize) Reposition();
    });
    ApplyAppearance();
    return host;
}

void CXTPTabControl::ApplyAppearance() {
    if (!bar_) return;
    const bool flat = paint_.GetAppearance() == xtpTabAppearanceFlat;
    bar_->setDocumentMode(flat);
    bar_->setShape(flat ? QTabBar::TriangularNorth : QTabBar::RoundedNorth);
    // The look can change the bar's height, so the pages are laid out again.
    Reposition();
}

// The control owns the item, and the returned pointer is valid until that item is deleted. The
// index is clamped: with 3 tabs, 10 appends at 3 and -1 inserts at 0.
CXTPTabManagerItem* CXTPTabControl::InsertItem(int index, LPCSTR caption, HWND page, int image) {
    if (!bar_) return nullptr;
    index = std::clamp(index, 0, GetItemCount());
    auto* item = new CXTPTabManagerItem;
    item->control_ = this;
    item->caption_ = caption ? caption : "";
    item->image_ = image;
    item->page_ = page;
    items_.insert(items_.begin() + index, std::unique_ptr<CXTPTabManagerItem>(item));
    {
        quiet_ = true;
        bar_->insertTab(index, ToQString(item->caption_));
        quiet_ = false;
    }
    ShowItem(index);
    // The bar selects its first tab by itself, but that signal was held back by quiet_, so the
    // change is reported by hand.
    if (GetItemCount() == 1)
        OnBarChanged(0);
    else
        Reposition();
    return item;
}

CXTPTabManagerItem* CXTPTabControl::GetItem(int index) const {
    return index >= 0 && index < GetItemCount() ? items_[size_t(index)].get() : nullptr;
}

BOOL CXTPTabControl::DeleteItem(int index) {
    if (!GetItem(index) || !bar_) return FALSE;
    // Hidden now because Reposition can no longer reach the page once its item is erased. The page
    // window itself is not destroyed.
    if (CWnd* page = CWnd::FromHandle(items_[size_t(index)]->page_)) page->ShowWindow(SW_HIDE);
    const bool selected = index == GetCurSel();
    items_.erase(items_.begin() + index);
    quiet_ = true;
    bar_->removeTab(index);
    quiet_ = false;
    // With tabs 0 to 2 and 2 selected, deleting 0 moves the selection to 1; shown_ becomes 1 too,
    // so the parent hears nothing. Deleting the selected tab sets -1, so the tab that takes over
    // is reported. With no tab left there is no notification.
    shown_ = selected ? -1 : GetCurSel();
    OnBarChanged(GetCurSel());
    return TRUE;
}

void CXTPTabControl::DeleteAllItems() {
    while (GetItemCount() > 0)
        DeleteItem(GetItemCount() - 1);
}

CXTPTabManagerItem* CXTPTabControl::GetSelectedItem() const {
    return GetItem(GetCurSel());
}

int CXTPTabControl::GetCurSel() const {
    return bar_ ? bar_->currentIndex() : -1;
}

void CXTPTabControl::SetSelectedItem(CXTPTabManagerItem* item) {
    if (item && item->control_ == this) SetCurSel(item->GetIndex());
}

// The bar's signal does the rest, so selecting from code notifies the parent just as a click does.
// An index out of range is ignored.
void CXTPTabControl::SetCurSel(int index) {
    if (bar_ && GetItem(index)) bar_->setCurrentIndex(index);
}

// Pages are placed before the parent is told, so its TCN_SELCHANGE handler finds the new page
// already in position. shown_ is updated first as well, so it is current if the handler selects
// another tab.
void CXTPTabControl::OnBarChanged(int index) {
    if (quiet_) return;
    Reposition();
    if (!GetItem(index) || index == shown_) return;
    shown_ = index;
    NMHDR note;
    note.code = TCN_SELCHANGE;
    NotifyParent(note);
}

CRect CXTPTabControl::GetPageRect() const {
    QWidget* host = GetWidget();
    if (!host || !bar_) return CRect(0, 0, 0, 0);
    const int top = bar_->sizeHint().height();
    // The bottom never rises above the top: with a 24 pixel bar in a host 10 high, the page gets
    // height 0, not -14.
    return CRect(0, top, host->width(), std::max(top, host->height()));
}

void CXTPTabControl::Reposition() {
    QWidget* host = GetWidget();
    if (!host || !bar_) return;
    bar_->setGeometry(0, 0, host->width(), bar_->sizeHint().height());
    const CRect area = GetPageRect();
    const int current = GetCurSel();
    for (int i = 0; i < GetItemCount(); ++i) {
        // A tab may have no page window; it is skipped and the page area stays empty while it is
        // selected.
        CWnd* page = CWnd::FromHandle(items_[size_t(i)]->page_);
        if (!page) continue;
        if (i == current) {
            page->MoveWindow(area.left, area.top, area.Width(), area.Height());
            page->ShowWindow(SW_SHOW);
        } else {
            page->ShowWindow(SW_HIDE);
        }
    }
}

// The list is kept by pointer and read again whenever a tab is refreshed, so it must outlive its
// use here. Null clears the icons.
void CXTPTabControl::SetImageList(CImageList* images) {
    images_ = images;
    for (int i = 0; i < GetItemCount(); ++i)
        ShowItem(i);
}

void CXTPTabControl::ShowItem(int index) {
    CXTPTabManagerItem* item = GetItem(index);
    if (!bar_ || !item) return;
    bar_->setTabText(index, ToQString(item->caption_));
    // An image index outside the list, such as -1, gives an empty icon, which also removes one set
    // earlier.
    const bool hasImage = images_ && item->image_ >= 0 && item->image_ < images_->GetImageCount();
    bar_->setTabIcon(index, hasImage ? images_->Icon(item->image_) : QIcon());
}
