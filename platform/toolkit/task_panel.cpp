#include "mfc/precompiled.h"

#include "toolkit/task_panel.h"

#include "mfc/resources.h"
#include "mfc/wnd_internal.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CXTPTaskPanel, CWnd)

using mfc_internal::ToQString;

namespace {

CString CaptionOf(UINT id, LPCSTR caption) {
    return caption ? CString(caption) : AfxLoadString(id);
}

} // namespace

// CXTPTaskPanelGroupItem

void CXTPTaskPanelGroupItem::SetCaption(LPCSTR caption) {
    caption_ = caption ? caption : "";
    Show();
}

void CXTPTaskPanelGroupItem::SetIconIndex(int index) {
    icon_ = index;
    Show();
}

void CXTPTaskPanelGroupItem::Show() {
    if (!button_) return;
    button_->setText(ToQString(caption_));
    CImageList* images = group_->panel_->GetImageList();
    button_->setIcon(icon_ >= 0 && icon_ < images->GetImageCount() ? images->Icon(icon_) : QIcon());
}

// CXTPTaskPanelGroup

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::AddLinkItem(UINT id, int iconIndex, LPCSTR caption) {
    auto* item = new CXTPTaskPanelGroupItem;
    item->id_ = id;
    item->icon_ = iconIndex;
    item->caption_ = CaptionOf(id, caption);
    item->group_ = this;
    items_.emplace_back(item);
    if (bodyLayout_) {
        auto* button = new QToolButton(body_);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setIconSize(QSize(16, 16));
        item->button_ = button;
        bodyLayout_->addWidget(button);
        CXTPTaskPanel* panel = panel_;
        QObject::connect(button, &QToolButton::clicked, button, [panel, item] { panel->OnClick(item); });
        item->Show();
    }
    return item;
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::GetAt(int index) const {
    return index >= 0 && index < GetItemCount() ? items_[size_t(index)].get() : nullptr;
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::FindItem(UINT id) const {
    for (const auto& item : items_)
        if (item->id_ == id) return item.get();
    return nullptr;
}

void CXTPTaskPanelGroup::SetSpecialGroup(BOOL special) {
    special_ = special;
    ShowHeader();
}

void CXTPTaskPanelGroup::SetExpanded(BOOL expanded) {
    expanded_ = expanded;
    ShowHeader();
}

void CXTPTaskPanelGroup::Build(QWidget* host, QVBoxLayout* layout) {
    header_ = new QToolButton(host);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    header_->setCheckable(true);
    body_ = new QWidget(host);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(4, 2, 4, 2);
    bodyLayout_->setSpacing(0);
    layout->insertWidget(layout->count() - 1, header_);
    layout->insertWidget(layout->count() - 1, body_);
    QObject::connect(header_, &QToolButton::toggled, header_, [this](bool on) {
        expanded_ = on;
        if (body_) body_->setVisible(on);
    });
    ShowHeader();
}

void CXTPTaskPanelGroup::ShowHeader() {
    if (!header_) return;
    header_->setText(ToQString(caption_));
    QFont font = header_->font();
    font.setBold(true);
    header_->setFont(font);
    // A special group stands out in the highlight colours.
    QPalette palette = header_->parentWidget() ? header_->parentWidget()->palette() : header_->palette();
    if (special_) {
        palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
    }
    header_->setPalette(palette);
    header_->setChecked(expanded_);
    body_->setVisible(expanded_);
}

// CXTPTaskPanel

CXTPTaskPanel::CXTPTaskPanel() = default;

CXTPTaskPanel::~CXTPTaskPanel() {
    if (m_hWnd) DestroyWindow();
}

BOOL CXTPTaskPanel::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("XTPTaskPanel", nullptr, style, rect, parent, id);
}

QWidget* CXTPTaskPanel::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "XTPTaskPanel";
    auto* scroll = new QScrollArea(parentWidget);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    layout_ = new QVBoxLayout(content_);
    layout_->addStretch(1);
    scroll->setWidget(content_);
    for (const auto& group : groups_)
        group->Build(content_, layout_);
    return scroll;
}

int CXTPTaskPanel::FittingWidth(int height) const {
    auto* scroll = qobject_cast<QScrollArea*>(GetWidget());
    if (!scroll || !content_) return 0;
    const int frame = 2 * scroll->frameWidth();
    const QSize wanted = content_->sizeHint();
    int width = wanted.width() + frame;
    if (wanted.height() + frame > height) width += scroll->verticalScrollBar()->sizeHint().width();
    return width;
}

CXTPTaskPanelGroup* CXTPTaskPanel::AddGroup(UINT id, LPCSTR caption) {
    auto* group = new CXTPTaskPanelGroup;
    group->id_ = id;
    group->caption_ = CaptionOf(id, caption);
    group->panel_ = this;
    groups_.emplace_back(group);
    if (layout_) group->Build(content_, layout_);
    return group;
}

CXTPTaskPanelGroup* CXTPTaskPanel::GetAt(int index) const {
    return index >= 0 && index < GetGroupCount() ? groups_[size_t(index)].get() : nullptr;
}

CXTPTaskPanelGroupItem* CXTPTaskPanel::FindItem(UINT id) const {
    for (const auto& group : groups_)
        if (CXTPTaskPanelGroupItem* item = group->FindItem(id)) return item;
    return nullptr;
}

BOOL CXTPTaskPanel::SetIconsFromResource(UINT bitmapId, int size, COLORREF mask) {
    images_.DeleteImageList();
    const BOOL made = images_.Create(bitmapId, size, 1, mask);
    if (!made) images_.Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 1);
    for (const auto& group : groups_)
        for (const auto& item : group->items_)
            item->Show();
    return made;
}

void CXTPTaskPanel::SetMargins(int left, int top, int right, int bottom, int middle) {
    if (!layout_) return;
    layout_->setContentsMargins(left, top, right, bottom);
    layout_->setSpacing(middle);
}

void CXTPTaskPanel::OnClick(CXTPTaskPanelGroupItem* item) {
    CWnd* owner = GetOwner();
    if (owner && item)
        owner->SendMessage(WM_XTP_TASKPANEL_NOTIFY, XTP_TPN_CLICK, reinterpret_cast<LPARAM>(item));
}
