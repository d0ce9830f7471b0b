#include "mfc/precompiled.h"

#include "toolkit/docking_pane.h"

#include "toolkit/saved_state.h"

#include "mfc/frame.h"
#include "mfc/gdi.h"
#include "mfc/resources.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLayout>
#include <QMainWindow>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

QMainWindow* SiteMainWindow(HWND site) {
    CWnd* frame = CWnd::FromHandlePermanent(site);
    return frame ? qobject_cast<QMainWindow*>(frame->GetWidget()) : nullptr;
}

Qt::DockWidgetArea DockAreaOf(DockDirection direction) {
    switch (direction) {
    case DockDirection::Right:
        return Qt::RightDockWidgetArea;
    case DockDirection::Top:
        return Qt::TopDockWidgetArea;
    case DockDirection::Bottom:
        return Qt::BottomDockWidgetArea;
    case DockDirection::Left:
        break;
    }
    return Qt::LeftDockWidgetArea;
}

DockDirection DirectionOf(Qt::DockWidgetArea area) {
    switch (area) {
    case Qt::RightDockWidgetArea:
        return DockDirection::Right;
    case Qt::TopDockWidgetArea:
        return DockDirection::Top;
    case Qt::BottomDockWidgetArea:
        return DockDirection::Bottom;
    default:
        return DockDirection::Left;
    }
}

bool Horizontal(DockDirection direction) {
    return direction == DockDirection::Left || direction == DockDirection::Right;
}

// Whether some of `place` lies on a screen: a screen taken away since must not leave a pane
// out of reach.
bool OnAScreen(const QRect& place) {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(place)) return true;
    return false;
}

// Runs `shown` once, after the watched window has been shown (and so put on the screen).
class SiteShowWatcher : public QObject {
public:
    explicit SiteShowWatcher(QWidget* window) : QObject(window) { window->installEventFilter(this); }
    std::function<void()> shown;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !fired_) {
            fired_ = true;
            // After the window's own show has gone out to the window manager.
            QTimer::singleShot(0, this, [this] {
                if (shown) shown();
                deleteLater();
            });
        }
        return false;
    }

private:
    bool fired_ = false;
};

} // namespace

// Watches a pane's dock widget: showing it without content asks the frame for the content;
// the operator closing it hides the pane; where it stands on the screen is kept for the layout.
class PaneWatcher : public QObject {
public:
    PaneWatcher(CDockingPane* pane, QDockWidget* dock) : QObject(dock), pane_(pane) {
        dock->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !pane_->IsValid() && !pane_->hidden_)
            pane_->manager_->NotifyShow(pane_);
        else if (event->type() == QEvent::Close) {
            pane_->hidden_ = TRUE;
            pane_->manager_->RefreshHiddenStrip();
        } else if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && pane_->dock_ &&
                   pane_->dock_->isVisible()) {
            // Only a pane on the screen has been laid out: a hidden one's dock keeps whatever
            // size it was made with.
            pane_->place_ = pane_->dock_->geometry();
        }
        return false;
    }

private:
    CDockingPane* pane_;
};

// ---- CDockingPane ----

CDockingPane::CDockingPane(CDockingPaneManager* manager, UINT id) : manager_(manager), id_(id) {}

CDockingPane::~CDockingPane() {
    // The content window is destroyed as a window first, so its object hears of it.
    if (CWnd* content = GetChild(); content && dock_) content->DestroyWindow();
    delete dock_.data();
}

void CDockingPane::SetTitle(LPCSTR title) {
    title_ = title ? title : "";
    if (dock_) dock_->setWindowTitle(QString::fromLocal8Bit(title_.c_str()));
}

void CDockingPane::SetIconId(UINT iconId) {
    iconId_ = iconId;
    if (!dock_) return;
    if (QIcon* icon = IconFromHandle(AfxLoadIcon(iconId))) dock_->setWindowIcon(*icon);
}

CWnd* CDockingPane::GetChild() const {
    return CWnd::FromHandlePermanent(content_);
}

void CDockingPane::Attach(CWnd* content) {
    if (!dock_ || !content || !content->GetWidget()) return;
    content_ = content->m_hWnd;
    dock_->setWidget(content->GetWidget());
    content->GetWidget()->show();
    manager_->ApplyTrackSize(this);
    manager_->NotifyDocked(this);
}

DockDirection CDockingPane::GetDirection() const {
    QMainWindow* window = SiteMainWindow(manager_->site_);
    return window && dock_ ? DirectionOf(window->dockWidgetArea(dock_)) : DockDirection::Left;
}

BOOL CDockingPane::IsFloating() const {
    return dock_ && dock_->isFloating() ? TRUE : FALSE;
}

void CDockingPane::SetMinTrackSize(CSize size) {
    minTrack_ = size;
    manager_->ApplyTrackSize(this);
}

void CDockingPane::SetMaxTrackSize(CSize size) {
    maxTrack_ = size;
    manager_->ApplyTrackSize(this);
}

// ---- CDockingPaneLayout ----

BOOL CDockingPaneLayout::Load(LPCSTR name) {
    QJsonObject state;
    if (!toolkit_detail::LoadSavedState(name, "Layout", state) || !state.value("panes").isArray()) {
        state_ = QJsonObject();
        return FALSE;
    }
    state_ = state;
    return TRUE;
}

BOOL CDockingPaneLayout::Save(LPCSTR name) const {
    return toolkit_detail::SaveState(name, "Layout", state_) ? TRUE : FALSE;
}

// ---- CDockingPaneManager ----

CDockingPaneManager::CDockingPaneManager() = default;

CDockingPaneManager::~CDockingPaneManager() = default;

BOOL CDockingPaneManager::InstallDockingPanes(CFrameWnd* site, BOOL) {
    if (!site || !qobject_cast<QMainWindow*>(site->GetWidget())) return FALSE;
    site_ = site->m_hWnd;
    return TRUE;
}

CFrameWnd* CDockingPaneManager::GetSite() const {
    return static_cast<CFrameWnd*>(CWnd::FromHandlePermanent(site_));
}

CDockingPane* CDockingPaneManager::CreatePane(UINT id, const RECT& rect, DockDirection direction,
                                              CDockingPane*) {
    QMainWindow* window = SiteMainWindow(site_);
    if (!window || FindPane(id)) return nullptr;
    std::unique_ptr<CDockingPane> pane(new CDockingPane(this, id));
    auto* dock = new QDockWidget(window);
    dock->setObjectName(QStringLiteral("pane-%1").arg(id));
    pane->dock_ = dock;
    new PaneWatcher(pane.get(), dock);
    window->addDockWidget(DockAreaOf(direction), dock);
    const CRect size(rect);
    pane->place_ = QRect(0, 0, std::max(0, size.Width()), std::max(0, size.Height()));
    if (size.Width() > 0 && size.Height() > 0)
        window->resizeDocks({dock}, {Horizontal(direction) ? size.Width() : size.Height()},
                            Horizontal(direction) ? Qt::Horizontal : Qt::Vertical);
    CDockingPane* raw = pane.get();
    QObject::connect(dock, &QDockWidget::dockLocationChanged, dock, [this, raw] {
        FitPanesToScreen();
        NotifyDocked(raw);
    });
    // A pane floated out leaves room, one docked again takes it.
    QObject::connect(dock, &QDockWidget::topLevelChanged, dock, [this] { FitPanesToScreen(); });
    panes_.push_back(std::move(pane));
    return raw;
}

CDockingPane* CDockingPaneManager::FindPane(UINT id) const {
    for (const auto& pane : panes_)
        if (pane->id_ == id) return pane.get();
    return nullptr;
}

std::vector<CDockingPane*> CDockingPaneManager::GetPaneList() const {
    std::vector<CDockingPane*> list;
    for (const auto& pane : panes_)
        list.push_back(pane.get());
    return list;
}

void CDockingPaneManager::NotifyShow(CDockingPane* pane) {
    CWnd* site = CWnd::FromHandlePermanent(site_);
    if (!site || creating_ == pane) return;
    CDockingPane* previous = creating_;
    creating_ = pane;
    site->SendMessage(WM_DOCKINGPANE_NOTIFY, DOCKINGPANE_SHOWWINDOW, reinterpret_cast<LPARAM>(pane));
    creating_ = previous;
}

void CDockingPaneManager::NotifyDocked(CDockingPane* pane) {
    CWnd* site = CWnd::FromHandlePermanent(site_);
    if (!site) return;
    DockingPaneAction action{kPaneActionDocked, this, pane};
    site->SendMessage(WM_DOCKINGPANE_NOTIFY, DOCKINGPANE_ACTION, reinterpret_cast<LPARAM>(&action));
}

void CDockingPaneManager::ShowPane(CDockingPane* pane) {
    if (!pane || !pane->dock_) return;
    pane->hidden_ = FALSE;
    // The content first, so the pane never shows empty.
    if (!pane->IsValid()) NotifyShow(pane);
    if (pane->dock_) pane->dock_->show();
    RefreshHiddenStrip();
    FitPanesToScreen();
}

void CDockingPaneManager::HidePane(CDockingPane* pane) {
    if (!pane || !pane->dock_) return;
    pane->hidden_ = TRUE;
    pane->dock_->hide();
    RefreshHiddenStrip();
    FitPanesToScreen();
}

QToolBar* CDockingPaneManager::GetHiddenStrip(DockDirection edge) const {
    return hiddenStrips_[int(edge)];
}

void CDockingPaneManager::RefreshHiddenStrip() {
    QMainWindow* window = SiteMainWindow(site_);
    if (!window) return;
    static constexpr Qt::ToolBarArea kStripAreas[] = {Qt::LeftToolBarArea, Qt::RightToolBarArea,
                                                      Qt::TopToolBarArea, Qt::BottomToolBarArea};
    for (const DockDirection edge :
         {DockDirection::Left, DockDirection::Right, DockDirection::Top, DockDirection::Bottom}) {
        std::vector<CDockingPane*> hidden;
        for (const auto& pane : panes_)
            if (pane->hidden_ && pane->dock_ && pane->GetDirection() == edge) hidden.push_back(pane.get());
        QPointer<QToolBar>& strip = hiddenStrips_[int(edge)];
        if (!strip) {
            if (hidden.empty()) continue;
            strip = new QToolBar(window);
            strip->setObjectName(edge == DockDirection::Left
                                     ? QStringLiteral("hidden-panes")
                                     : QStringLiteral("hidden-panes-%1").arg(int(edge)));
            strip->setMovable(false);
            strip->setFloatable(false);
            strip->toggleViewAction()->setVisible(false);
            strip->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            window->addToolBar(kStripAreas[int(edge)], strip);
        }
        // A button may be the one being pressed: its action goes once the press is over.
        for (QAction* action : strip->actions()) {
            strip->removeAction(action);
            action->deleteLater();
        }
        for (CDockingPane* pane : hidden) {
            QAction* action = strip->addAction(pane->dock_->windowIcon(), pane->dock_->windowTitle());
            action->setObjectName(QStringLiteral("show-pane-%1").arg(pane->id_));
            QObject::connect(action, &QAction::triggered, strip, [this, pane] { ShowPane(pane); });
        }
        strip->setVisible(!hidden.empty());
    }
}

void CDockingPaneManager::DestroyPane(CDockingPane* pane) {
    auto found =
        std::find_if(panes_.begin(), panes_.end(), [pane](const auto& p) { return p.get() == pane; });
    if (found == panes_.end()) return;
    // The content window goes first, the MFC way, so its object can clean up after itself.
    if (CWnd* content = pane->GetChild()) content->DestroyWindow();
    panes_.erase(found);
    RefreshHiddenStrip();
    FitPanesToScreen();
}

void CDockingPaneManager::DockPane(CDockingPane* pane, DockDirection direction) {
    QMainWindow* window = SiteMainWindow(site_);
    if (!window || !pane || !pane->dock_) return;
    pane->dock_->setFloating(false);
    window->addDockWidget(DockAreaOf(direction), pane->dock_);
    pane->dock_->setHidden(pane->hidden_ != FALSE);
    // A hidden pane's button moves to its new edge.
    RefreshHiddenStrip();
    FitPanesToScreen();
}

void CDockingPaneManager::ApplyTrackSize(CDockingPane* pane) {
    ApplyOwnTrackSize(pane);
    FitPanesToScreen();
}

// The track sizes are the content's: the pane's caption and borders come on top of them, or
// a content sized to its own extent would lose the caption's height and scroll.
void CDockingPaneManager::ApplyOwnTrackSize(CDockingPane* pane) {
    QDockWidget* dock = pane->dock_;
    if (!dock) return;
    const QSize minimum(std::max(0, int(pane->minTrack_.cx)), std::max(0, int(pane->minTrack_.cy)));
    const QSize maximum(pane->maxTrack_.cx > 0 ? int(pane->maxTrack_.cx) : QWIDGETSIZE_MAX,
                        pane->maxTrack_.cy > 0 ? int(pane->maxTrack_.cy) : QWIDGETSIZE_MAX);
    QWidget* content = dock->widget();
    if (!content || !dock->layout()) {
        dock->setMinimumSize(minimum);
        dock->setMaximumSize(maximum);
        return;
    }
    content->setMinimumSize(minimum);
    content->setMaximumSize(maximum);
    dock->setMinimumSize(0, 0);
    dock->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dock->layout()->invalidate();
    const QSize decorated = dock->layout()->minimumSize();
    const QSize extra(std::max(0, decorated.width() - minimum.width()),
                      std::max(0, decorated.height() - minimum.height()));
    dock->setMinimumSize(decorated);
    dock->setMaximumSize(std::min(QWIDGETSIZE_MAX, maximum.width() + extra.width()),
                         std::min(QWIDGETSIZE_MAX, maximum.height() + extra.height()));
}

// The frame's layout adds up the minimum sizes of the panes docked beside and above each other,
// and Qt grows a frame to its layout's minimum: panes of fixed size stacked at one edge would
// push the frame past the screen, its status bar out of sight and out of reach. So the panes
// give way, the largest first, until the frame's minimum fits the screen; a pane that gave way
// gets its own size back as soon as there is room again.
void CDockingPaneManager::FitPanesToScreen() {
    QMainWindow* window = SiteMainWindow(site_);
    if (!window || !window->isWindow() || !window->layout()) return;
    for (const auto& pane : panes_)
        ApplyOwnTrackSize(pane.get());
    QScreen* screen = window->screen();
    if (!screen) return;
    // A frame grows right and down from where it stands, and the window manager's frame comes
    // on top of the window's own size. A frame placed mostly off the screen still keeps half of it.
    const QRect area = screen->availableGeometry(), frame = window->frameGeometry();
    const QSize decoration = frame.size() - window->size();
    const QSize room(std::max(area.right() + 1 - std::max(frame.left(), area.left()), area.width() / 2) -
                         decoration.width(),
                     std::max(area.bottom() + 1 - std::max(frame.top(), area.top()), area.height() / 2) -
                         decoration.height());
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        const auto extent = [orientation](const QSize& size) {
            return orientation == Qt::Vertical ? size.height() : size.width();
        };
        for (size_t tries = 0; tries <= 2 * panes_.size(); ++tries) {
            window->layout()->invalidate();
            // The layout's total: its menu bar comes on top of the docks and the central area.
            const int excess = extent(window->layout()->totalMinimumSize()) - extent(room);
            if (excess <= 0) break;
            QDockWidget* largest = nullptr;
            for (const auto& pane : panes_) {
                QDockWidget* dock = pane->dock_;
                QWidget* content = dock ? dock->widget() : nullptr;
                if (!content || dock->isHidden() || dock->isFloating() || extent(content->minimumSize()) <= 0)
                    continue;
                if (!largest || extent(dock->minimumSize()) > extent(largest->minimumSize())) largest = dock;
            }
            if (!largest) break;
            QWidget* content = largest->widget();
            const int giveWay = std::min(excess, extent(content->minimumSize()));
            if (orientation == Qt::Vertical) {
                content->setMinimumHeight(content->minimumHeight() - giveWay);
                largest->setMinimumHeight(largest->minimumHeight() - giveWay);
            } else {
                content->setMinimumWidth(content->minimumWidth() - giveWay);
                largest->setMinimumWidth(largest->minimumWidth() - giveWay);
            }
        }
    }
}

void CDockingPaneManager::RecalcFrameLayout(CDockingPane*, BOOL) {
    if (QMainWindow* window = SiteMainWindow(site_)) {
        if (window->layout()) window->layout()->activate();
        window->updateGeometry();
    }
}

void CDockingPaneManager::RedrawPanes() {
    for (const auto& pane : panes_)
        if (pane->dock_) pane->dock_->update();
}

void CDockingPaneManager::GetLayout(CDockingPaneLayout* layout) const {
    if (!layout) return;
    QJsonArray list;
    for (const auto& pane : panes_) {
        if (!pane->dock_) continue;
        const QDockWidget* dock = pane->dock_;
        const QRect place = dock->isVisible() ? dock->geometry() : pane->place_;
        QJsonObject saved{{"id", int(pane->id_)},
                          {"hidden", pane->hidden_ != FALSE},
                          {"direction", int(pane->GetDirection())},
                          {"floating", dock->isFloating()},
                          {"width", place.width()},
                          {"height", place.height()}};
        // A floating pane is a window of its own: it comes back where it stood.
        if (dock->isFloating()) {
            saved.insert("x", place.x());
            saved.insert("y", place.y());
        }
        list.append(saved);
    }
    layout->state_ = QJsonObject{{"panes", list}};
}

void CDockingPaneManager::SetLayout(const CDockingPaneLayout* layout) {
    QMainWindow* window = SiteMainWindow(site_);
    if (!layout || !window) return;
    for (const QJsonValue& value : layout->state_.value("panes").toArray()) {
        const QJsonObject saved = value.toObject();
        CDockingPane* pane = FindPane(UINT(saved.value("id").toInt()));
        if (!pane || !pane->dock_) continue;
        const int direction = saved.value("direction").toInt(0);
        const DockDirection edge =
            direction >= int(DockDirection::Left) && direction <= int(DockDirection::Bottom)
                ? DockDirection(direction)
                : DockDirection::Left;
        window->addDockWidget(DockAreaOf(edge), pane->dock_);
        const bool floating = saved.value("floating").toBool(false);
        pane->place_ = QRect(saved.value("x").toInt(0), saved.value("y").toInt(0),
                             saved.value("width").toInt(0), saved.value("height").toInt(0));
        // Floating makes the pane a window of its own, which Qt shows at once unless it is
        // hidden: before the frame, its owner would not yet be a window the window manager
        // knows, and the pane would not be kept in front of it.
        if (floating && !window->isVisible()) pane->dock_->hide();
        pane->dock_->setFloating(floating);
        if (floating) {
            const QRect place(saved.value("x").toInt(0), saved.value("y").toInt(0),
                              saved.value("width").toInt(0), saved.value("height").toInt(0));
            if (place.isValid() && OnAScreen(place))
                pane->dock_->setGeometry(place);
            else if (place.isValid())
                pane->dock_->resize(place.size());
        } else {
            const int extent = saved.value(Horizontal(edge) ? "width" : "height").toInt(0);
            if (extent > 0)
                window->resizeDocks({pane->dock_}, {extent},
                                    Horizontal(edge) ? Qt::Horizontal : Qt::Vertical);
        }
        if (saved.value("hidden").toBool(false))
            HidePane(pane);
        else if (floating && !window->isVisible())
            ShowWithSite(pane);
        else
            ShowPane(pane);
    }
}

// A floating pane shown before its frame would be a window of its own that the window manager
// stacks under the frame when that comes up, out of sight: it waits for the frame, then comes
// up in front of it.
void CDockingPaneManager::ShowWithSite(CDockingPane* pane) {
    QMainWindow* window = SiteMainWindow(site_);
    pane->hidden_ = FALSE;
    if (!pane->IsValid()) NotifyShow(pane);
    RefreshHiddenStrip();
    if (!window || !pane->dock_) return;
    auto* watcher = new SiteShowWatcher(window);
    QPointer<QDockWidget> dock = pane->dock_;
    watcher->shown = [this, pane, dock, window] {
        if (!dock || pane->hidden_ || !dock->isFloating()) return;
        // The owner goes out with the pane's first showing: the window manager reads it then.
        dock->winId();
        if (QWindow* own = dock->windowHandle(); own && window->windowHandle())
            own->setTransientParent(window->windowHandle());
        ShowPane(pane);
        dock->raise();
    };
}
