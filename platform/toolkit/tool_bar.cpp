/*
 * Puts the toolkit's tool bars, their controls and the menu bar on top of Qt's. Each control works
 * through a QAction that belongs to the QToolBar, while the bar's list owns the control object, so
 * removing a control means deleting both. A click travels from the action to the frame as a
 * notification and then, if the frame does not answer it, as a WM_COMMAND; the idle pass goes the
 * other way and sets the actions from the frame's command handlers. Controls can be added only
 * after CreateBar has made the widget. In a frame that is no QMainWindow the bar sits in a strip
 * laid out by the frame.
 */
#include "mfc/precompiled.h"

#include "toolkit/tool_bar.h"

#include "mfc/cmd_ui.h"
#include "mfc/control_bar.h"
#include "mfc/frame.h"
#include "mfc/gdi.h"
#include "mfc/menu.h"
#include "mfc/resources.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>

IMPLEMENT_DYNCREATE(CXTPControl, CCmdTarget)
IMPLEMENT_DYNCREATE(CXTPControlButton, CXTPControl)
IMPLEMENT_DYNAMIC(CXTPToolBar, CWnd)
IMPLEMENT_DYNAMIC(CXTPMenuBar, CWnd)

BEGIN_MESSAGE_MAP(CXTPToolBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

namespace {

QString FromLocal(LPCSTR text) {
    return QString::fromLocal8Bit(text ? text : "");
}

Qt::ToolBarArea ToolBarAreaOf(BarPosition position) {
    switch (position) {
    case BarPosition::Bottom:
        return Qt::BottomToolBarArea;
    case BarPosition::Left:
        return Qt::LeftToolBarArea;
    case BarPosition::Right:
        return Qt::RightToolBarArea;
    case BarPosition::Top:
        break;
    }
    return Qt::TopToolBarArea;
}

// Null also for a frame whose widget is no QMainWindow. CreateBar and CreateWidget use this to
// choose between docking the bar and putting it in a strip.
QMainWindow* MainWindowOf(const CFrameWnd* frame) {
    return frame ? qobject_cast<QMainWindow*>(frame->GetWidget()) : nullptr;
}

} // namespace

// ---- CXTPControl ----

CXTPControl::CXTPControl() = default;

// Does not delete the action, which belongs to the QToolBar; RemoveControl and LoadToolBar delete
// it themselves.
CXTPControl::~CXTPControl() = default;

// Caption, tooltip and description live in the action, not in the control. Before the control
// joins a bar there is no action: the getters give an empty string and the setters do nothing.
CString CXTPControl::GetCaption() const {
    return action_ ? CString(action_->text().toLocal8Bit().toStdString()) : CString();
}

void CXTPControl::SetCaption(LPCSTR caption) {
    if (action_) action_->setText(FromLocal(caption));
}

CString CXTPControl::GetTooltip() const {
    return action_ ? CString(action_->toolTip().toLocal8Bit().toStdString()) : CString();
}

void CXTPControl::SetTooltip(LPCSTR tooltip) {
    if (action_) action_->setToolTip(FromLocal(tooltip));
}

CString CXTPControl::GetDescription() const {
    return action_ ? CString(action_->statusTip().toLocal8Bit().toStdString()) : CString();
}

void CXTPControl::SetDescription(LPCSTR description) {
    if (action_) action_->setStatusTip(FromLocal(description));
}

// The control is shown only while no flag is set, so several reasons to hide it can overlap. With
// bits 1 and 2 set, clearing bit 1 leaves 2 and the control stays hidden.
void CXTPControl::SetHideFlags(DWORD flags) {
    // Compares with the old flags, so it must come before they are overwritten.
    const bool shownAgain = hideFlags_ != 0 && flags == 0;
    hideFlags_ = flags;
    if (action_) action_->setVisible(flags == 0);
    if (!parent_) return;
    // Separators depend on which buttons around them are shown, so they are worked out again after
    // each change.
    parent_->ShowSeparatorsBetweenGroups();
    // The idle pass leaves a hidden control alone: it shows with its command's state of now.
    if (shownAgain) parent_->UpdateControl(*this, parent_->TargetFrame(), TRUE);
}

void CXTPControl::SetHideFlag(DWORD flag, BOOL hide) {
    SetHideFlags(hide ? (hideFlags_ | flag) : (hideFlags_ & ~flag));
}

BOOL CXTPControl::GetEnabled() const {
    return action_ && action_->isEnabled() ? TRUE : FALSE;
}

void CXTPControl::SetEnabled(BOOL enabled) {
    if (action_) action_->setEnabled(enabled != FALSE);
}

BOOL CXTPControl::GetChecked() const {
    return action_ && action_->isChecked() ? TRUE : FALSE;
}

void CXTPControl::SetChecked(BOOL checked) {
    if (!action_) return;
    // Qt ignores setChecked on an action that is not checkable. The action stays checkable
    // afterwards, also when it is unchecked.
    action_->setCheckable(true);
    action_->setChecked(checked != FALSE);
}

// Triggering the action takes the same path as a click, notification first and command second. A
// disabled or hidden control does nothing.
void CXTPControl::Execute() {
    if (action_ && action_->isEnabled() && action_->isVisible()) action_->trigger();
}

int CXTPControl::GetIndex() const {
    if (!parent_) return -1;
    for (int i = 0; i < parent_->GetControlCount(); ++i)
        if (parent_->GetControl(i) == this) return i;
    return -1;
}

// The number is kept even if no icon can be found; the action then keeps the picture it had.
void CXTPControl::SetIconId(int iconId) {
    iconId_ = iconId;
    if (action_ && iconId > 0)
        if (QIcon* icon = IconFromHandle(AfxLoadIcon(UINT(iconId)))) action_->setIcon(*icon);
}

// The separator is an extra action in front of the control's own, with no entry in the bar's list,
// so indexes do not shift. Before the control is in a bar just the wish is stored, and
// InsertControl carries it out later.
void CXTPControl::SetBeginGroup(BOOL beginGroup) {
    beginGroup_ = beginGroup;
    if (!action_ || !parent_) return;
    QToolBar* bar = parent_->Bar();
    if (beginGroup && !separator_ && bar) {
        separator_ = new QAction(bar);
        separator_->setSeparator(true);
        bar->insertAction(action_, separator_);
    } else if (!beginGroup && separator_) {
        // Deleting the action also takes it out of the bar.
        delete separator_;
        separator_ = nullptr;
    }
    parent_->ShowSeparatorsBetweenGroups();
}

BOOL CXTPControl::IsCustomizeDragOverAvail(CXTPToolBar*, DWORD&) {
    return TRUE;
}

// Copies the stored settings only. The action, the separator and the parent bar belong to one
// place in one bar, and the texts held by the action do not come along either.
void CXTPControl::CopyTo(CXTPControl* other) const {
    other->id_ = id_;
    other->hideFlags_ = hideFlags_;
    other->tag_ = tag_;
    other->flags_ = flags_;
    other->iconId_ = iconId_;
    other->beginGroup_ = beginGroup_;
}

// Goes through the runtime class so that a derived control yields its own kind. The copy is in no
// bar, and the caller owns it.
CXTPControl* CXTPControl::Clone(BOOL) const {
    auto* copy = static_cast<CXTPControl*>(GetRuntimeClass()->CreateObject());
    if (copy) CopyTo(copy);
    return copy;
}

// ---- CXTPToolBar ----

// A control bar along one edge of a frame that cannot dock tool bars (an MDI child): the
// frame's layout gives it the bar's height (or width), and the bar fills it.
class ToolBarStrip : public CControlBar {
public:
    explicit ToolBarStrip(CXTPToolBar* bar) : bar_(bar), watcher_(this) {}
    BOOL Make(CFrameWnd* frame, BarPosition position) {
        // Indexed by the position's value, so the order here must be that of BarPosition.
        static constexpr DWORD kAlign[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT,
                                           CBRS_ALIGN_RIGHT};
        m_dwStyle = kAlign[int(position)];
        frame_ = frame;
        return CreateEx(0, "ToolkitToolBarStrip", nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), frame,
                        AFX_IDW_TOOLBAR + 1);
    }
    // The bar's widget exists: the strip follows its size wishes and gives it all its room.
    void Hold(QWidget* bar) {
        // The two filters serve different ends: a resize of the strip makes the bar fill it, while
        // a layout request, show or hide of the bar may make the frame lay out again.
        bar->installEventFilter(&watcher_);
        GetWidget()->installEventFilter(&watcher_);
        Relayout();
    }
    CSize CalcFixedLayout(BOOL, BOOL) override {
        QWidget* bar = bar_ ? bar_->GetWidget() : nullptr;
        // A hidden bar asks for no room, so the frame closes the gap.
        if (!bar || bar->isHidden()) return CSize(0, 0);
        const QSize hint = bar->sizeHint();
        return CSize(hint.width(), hint.height());
    }
    // The bar's own buttons are brought up to date by the bar.
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
    void Forget() { bar_ = nullptr; }

protected:
    // The frame's windows may go before the bar object does.
    void PostNcDestroy() override {
        // The strip deletes itself when its window goes. Clearing the bar's pointer keeps the
        // bar's destructor from using a strip that no longer exists.
        if (bar_) bar_->strip_ = nullptr;
        delete this;
    }

private:
    struct Watcher : QObject {
        explicit Watcher(ToolBarStrip* strip) : strip_(strip) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            switch (event->type()) {
            case QEvent::Resize:
                if (strip_->GetWidget() == watched) strip_->Fill();
                break;
            case QEvent::LayoutRequest:
            case QEvent::Show:
            case QEvent::Hide:
                if (strip_->GetWidget() != watched) strip_->WishesChanged();
                break;
            default:
                break;
            }
            // The events are only watched and go on to their widgets.
            return false;
        }
        ToolBarStrip* strip_;
    };
    void Fill() {
        if (QWidget* bar = bar_ ? bar_->GetWidget() : nullptr) bar->setGeometry(GetWidget()->rect());
    }
    // The frame lays out again only when the bar wants another size: sizing the bar asks for
    // a layout of its own, which must not start another round.
    void WishesChanged() {
        const QWidget* bar = bar_ ? bar_->GetWidget() : nullptr;
        // A hidden or missing bar counts as the invalid size, which is also what wish_ starts
        // with, so a bar that begins hidden starts no layout.
        const QSize wish = bar && !bar->isHidden() ? bar->sizeHint() : QSize();
        if (wish == wish_) return;
        // Stored before the layout runs, so that requests raised by the layout find the size
        // unchanged and stop.
        wish_ = wish;
        Relayout();
    }
    // A hidden window hears of its new size only when shown, so the bar is sized here too.
    void Relayout() {
        if (frame_ && frame_->m_hWnd) frame_->RecalcLayout();
        Fill();
    }

    CXTPToolBar* bar_;
    CFrameWnd* frame_ = nullptr;
    QSize wish_;
    Watcher watcher_;
};

CXTPToolBar::CXTPToolBar() = default;

CXTPToolBar::~CXTPToolBar() {
    if (strip_) {
        // Must come before DestroyWindow, which ends in PostNcDestroy; that would otherwise write
        // to the bar while it is being destroyed.
        strip_->Forget();
        if (strip_->m_hWnd) strip_->DestroyWindow();
    }
}

// The members are filled in before CreateEx because CreateWidget, called from there, reads the
// frame, the title and the position.
BOOL CXTPToolBar::CreateBar(CFrameWnd* frame, LPCSTR title, BarPosition position, CXTPCommandBars* owner) {
    if (!frame || !frame->m_hWnd) return FALSE;
    frame_ = frame;
    // Kept beside the pointer so that TargetFrame can later find out whether the frame still
    // exists.
    frameHandle_ = frame->m_hWnd;
    owner_ = owner;
    title_ = title ? title : "";
    creatingPosition_ = position;
    CWnd* parent = frame;
    if (!MainWindowOf(frame)) {
        strip_ = new ToolBarStrip(this);
        if (!strip_->Make(frame, position)) {
            delete strip_;
            strip_ = nullptr;
            return FALSE;
        }
        parent = strip_;
    }
    if (!CreateEx(0, "ToolkitToolBar", title_, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent,
                  AFX_IDW_TOOLBAR))
        return FALSE;
    // Needs the bar's widget, so it can only follow a successful CreateEx.
    if (strip_) strip_->Hold(GetWidget());
    return TRUE;
}

QWidget* CXTPToolBar::CreateWidget(CREATESTRUCT&, QWidget* parentWidget) {
    auto* bar = new QToolBar(FromLocal(title_.c_str()));
    // Qt's own state saving knows bars by object name.
    bar->setObjectName(FromLocal(title_.c_str()));
    // A QMainWindow docks the bar itself. Elsewhere the bar becomes a fixed child of the strip,
    // vertical for the left and right edges.
    if (QMainWindow* window = MainWindowOf(frame_)) {
        window->addToolBar(ToolBarAreaOf(creatingPosition_), bar);
    } else {
        const bool vertical =
            creatingPosition_ == BarPosition::Left || creatingPosition_ == BarPosition::Right;
        bar->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
        bar->setMovable(false);
        bar->setParent(parentWidget);
        // Qt hides a widget when it is given a new parent, so it has to be shown again.
        bar->show();
    }
    return bar;
}

QToolBar* CXTPToolBar::Bar() const {
    return qobject_cast<QToolBar*>(GetWidget());
}

CFrameWnd* CXTPToolBar::TargetFrame() const {
    // The frame may be gone before this object is; a floating bar has no parent window but
    // still serves its frame.
    if (!m_hWnd || CWnd::FromHandlePermanent(frameHandle_) != frame_) return nullptr;
    return frame_;
}

// Takes over the control and returns a pointer that the bar still owns. Without a widget the
// control is destroyed and null comes back.
CXTPControl* CXTPToolBar::Insert(std::unique_ptr<CXTPControl> control, int before, bool separator) {
    QToolBar* bar = Bar();
    if (!bar) return nullptr;
    // An index out of range means the end: -1 in a bar of three controls becomes 3.
    if (before < 0 || before > int(controls_.size())) before = int(controls_.size());
    // Before a control that begins a group comes its separator.
    QAction* beforeAction = nullptr;
    if (before < int(controls_.size())) {
        const CXTPControl* next = controls_[size_t(before)].get();
        beforeAction = next->separator_ ? next->separator_ : next->action_;
    }
    auto* action = new QAction(bar);
    // The bar picks the widget (button or separator line) when the action joins it, so a
    // separator must be one before that.
    action->setSeparator(separator);
    control->action_ = action;
    control->parent_ = this;
    // A null beforeAction appends. The action and the control go in at matching places, so the
    // list keeps the order seen on the bar.
    bar->insertAction(beforeAction, action);
    CXTPControl* raw = control.get();
    controls_.insert(controls_.begin() + before, std::move(control));
    ShowSeparatorsBetweenGroups();
    return raw;
}

// Walks the actions from left to right and holds back a separator until a shown button follows it.
// In A | B | C with B hidden, the first separator waits, the second is hidden because one is
// already waiting, and C then shows the first, leaving A | C.
void CXTPToolBar::ShowSeparatorsBetweenGroups() {
    QToolBar* bar = Bar();
    if (!bar) return;
    // A hidden control takes its group's separator with it; a separator can be hidden too.
    std::vector<const QAction*> hidden;
    for (const auto& control : controls_) {
        if (control->hideFlags_ == 0) continue;
        if (control->separator_) hidden.push_back(control->separator_);
        if (control->action_ && control->action_->isSeparator()) hidden.push_back(control->action_);
    }
    // A separator shows only between two shown buttons, and only one where several meet (the
    // buttons between them hidden).
    QAction* pending = nullptr;
    bool buttonBefore = false;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) {
            // Without a shown button before it a separator would stand at the start of the bar, so
            // it is hidden.
            const bool candidate =
                buttonBefore && !pending && std::find(hidden.begin(), hidden.end(), action) == hidden.end();
            if (candidate)
                pending = action;
            else
                action->setVisible(false);
            continue;
        }
        const auto owner = std::find_if(controls_.begin(), controls_.end(),
                                        [action](const auto& control) { return control->action_ == action; });
        // An action that belongs to no control has no hide flags, so its own visibility decides.
        const bool shown = owner == controls_.end() ? action->isVisible() : (*owner)->hideFlags_ == 0;
        if (!shown) continue;
        if (pending) pending->setVisible(true);
        pending = nullptr;
        buttonBefore = true;
    }
    // No shown button followed, so this separator would end the bar.
    if (pending) pending->setVisible(false);
}

CXTPControl* CXTPToolBar::AddButton(UINT id, LPCSTR caption, int before) {
    return InsertControl(std::make_unique<CXTPControlButton>(), id, caption, before);
}

// The control joins the bar first because its caption is stored in the action that Insert makes.
CXTPControl* CXTPToolBar::InsertControl(std::unique_ptr<CXTPControl> control, UINT id, LPCSTR caption,
                                        int before) {
    CXTPControl* made = Insert(std::move(control), before);
    if (!made) return nullptr;
    made->id_ = id;
    made->SetCaption(caption);
    const HWND self = m_hWnd;
    QAction* action = made->action_;
    // The handler keeps the window handle instead of the bar's address and looks the bar up on
    // each click. With the action as context, the connection ends when the action is deleted.
    QObject::connect(action, &QAction::triggered, action, [self, id, action] {
        auto* bar = static_cast<CXTPToolBar*>(CWnd::FromHandlePermanent(self));
        if (!bar) return;
        // The control says it was clicked first; a frame that answers it handled the click.
        CFrameWnd* frame = bar->TargetFrame();
        // The control is searched for by its action at the time of the click, so no control
        // pointer has to be kept.
        for (const auto& owned : bar->controls_) {
            if (owned->action_ != action) continue;
            NMXTPCONTROL notify;
            // The control is no window of its own: the frame picks the entry by its id.
            notify.hdr.hwndFrom = 0;
            notify.hdr.idFrom = id;
            notify.hdr.code = CBN_XTP_EXECUTE;
            notify.pControl = owned.get();
            // A non-zero answer means the frame has dealt with the click, and the command is not
            // sent.
            if (frame && frame->SendMessage(WM_NOTIFY, WPARAM(id), LPARAM(&notify)) != 0) return;
            break;
        }
        bar->SendCommand(id);
    });
    // The group flag may have been set before the control had a bar, as on a clone; now there is
    // an action to put the separator in front of.
    if (made->beginGroup_) made->SetBeginGroup(TRUE);
    return made;
}

CXTPControl* CXTPToolBar::AddControlAfter(CXTPControl* after, UINT id, LPCSTR caption, BOOL temporary) {
    // Without a control to follow, or with one that is in no bar, the new one goes to the end;
    // after index 1 it goes in at 2.
    const int index = after ? after->GetIndex() : -1;
    CXTPControl* made =
        InsertControl(std::make_unique<CXTPControlButton>(), id, caption, index < 0 ? -1 : index + 1);
    if (made) made->temporary_ = temporary;
    return made;
}

void CXTPToolBar::RemoveControl(int index) {
    if (index < 0 || index >= int(controls_.size())) return;
    // Taken out of the list first but kept alive to the end of the method, because its two actions
    // are still needed for deletion.
    std::unique_ptr<CXTPControl> control = std::move(controls_[size_t(index)]);
    controls_.erase(controls_.begin() + index);
    delete control->separator_;
    delete control->action_;
    ShowSeparatorsBetweenGroups();
}

void CXTPToolBar::SetCustomizeMode(BOOL on) {
    // Set before Refresh, so the layout hooks already run in the new mode.
    customizeMode_ = on;
    Refresh();
}

void CXTPToolBar::AddSeparator() {
    // This separator is a control of its own with an index in the list, unlike the one made by
    // SetBeginGroup.
    Insert(std::make_unique<CXTPControl>(), -1, true);
}

BOOL CXTPToolBar::LoadToolBar(UINT resourceId, BOOL loadIcons) {
    const ToolBarResource* resource = AfxFindToolBar(resourceId);
    QToolBar* bar = Bar();
    // Checked before anything is removed, so a failed load leaves the present controls in place.
    if (!resource || !bar) return FALSE;
    // Clearing the list frees only the controls; their actions would stay on the bar if they were
    // not deleted here.
    for (auto& control : controls_) {
        delete control->separator_;
        delete control->action_;
    }
    controls_.clear();
    const QPixmap* strip = loadIcons ? AfxFindBitmap(resource->bitmapId) : nullptr;
    // Counts buttons only, since separators have no picture in the bitmap.
    int image = 0;
    for (UINT id : resource->buttons) {
        if (id == 0) {
            AddSeparator();
            continue;
        }
        // "prompt\ntooltip": the tooltip names the button, the prompt is the status-bar text.
        const CString text = AfxLoadString(id);
        const int newline = text.Find('\n');
        const CString prompt = newline < 0 ? text : text.Left(newline);
        const CString tooltip = newline < 0 ? text : text.Mid(newline + 1);
        CXTPControl* control = AddButton(id, tooltip.IsEmpty() ? prompt : tooltip);
        control->SetTooltip(tooltip);
        control->action_->setStatusTip(FromLocal(prompt));
        // The pictures lie side by side: with buttons 16 wide, image 3 starts at 48 and needs a
        // bitmap at least 64 wide. A button beyond the bitmap's end gets no icon.
        const int x = image * resource->buttonWidth;
        if (strip && x + resource->buttonWidth <= strip->width())
            control->action_->setIcon(
                QIcon(strip->copy(x, 0, resource->buttonWidth, resource->buttonHeight)));
        ++image;
    }
    return TRUE;
}

CXTPControl* CXTPToolBar::GetControl(int index) const {
    return index >= 0 && index < int(controls_.size()) ? controls_[size_t(index)].get() : nullptr;
}

// Returns the first match. Id 0 finds nothing, even if controls without a command have it.
CXTPControl* CXTPToolBar::FindControl(UINT id) const {
    for (const auto& control : controls_)
        if (control->id_ == id && id != 0) return control.get();
    return nullptr;
}

void CXTPToolBar::SetTitle(LPCSTR title) {
    title_ = title ? title : "";
    // Changes just the visible title; the object name, by which Qt finds the bar in a saved state,
    // stays as it was at creation.
    if (QToolBar* bar = Bar()) bar->setWindowTitle(FromLocal(title));
}

BOOL CXTPToolBar::IsVisible() const {
    QToolBar* bar = Bar();
    // Asks for the bar's own hidden state, so a bar counts as visible even while its frame is not
    // on screen.
    return bar && !bar->isHidden() ? TRUE : FALSE;
}

void CXTPToolBar::SetVisible(BOOL visible) {
    if (QToolBar* bar = Bar()) bar->setVisible(visible != FALSE);
}

BarPosition CXTPToolBar::GetPosition() const {
    QMainWindow* window = MainWindowOf(frame_);
    QToolBar* bar = Bar();
    // A bar in a strip has no docking area and reports the edge it was created on.
    if (!window || !bar) return creatingPosition_;
    switch (window->toolBarArea(bar)) {
    case Qt::BottomToolBarArea:
        return BarPosition::Bottom;
    case Qt::LeftToolBarArea:
        return BarPosition::Left;
    case Qt::RightToolBarArea:
        return BarPosition::Right;
    default:
        return BarPosition::Top;
    }
}

void CXTPToolBar::SetPosition(BarPosition position) {
    QMainWindow* window = MainWindowOf(frame_);
    QToolBar* bar = Bar();
    if (!window || !bar) return;
    // Read before the bar is docked anew and put back afterwards, so moving a hidden bar does not
    // bring it up.
    const bool hidden = bar->isHidden();
    window->addToolBar(ToolBarAreaOf(position), bar);
    bar->setHidden(hidden);
}

void CXTPToolBar::SetMovable(BOOL movable) {
    // A bar in a strip stays where its frame put it.
    if (QToolBar* bar = Bar(); bar && !strip_) bar->setMovable(movable != FALSE);
}

void CXTPToolBar::SendCommand(UINT id) {
    // The command id has 16 bits in WM_COMMAND: 70000 would arrive as 4464. Without a live frame
    // the command is dropped.
    if (CFrameWnd* frame = TargetFrame()) frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}

// False means that the bar or the target frame was destroyed during the update, and the caller
// must not touch the bar again. A control that needs no update counts as true.
bool CXTPToolBar::UpdateControl(CXTPControl& control, CFrameWnd* target, BOOL disableIfNoHandler) {
    if (!target || control.id_ == 0 || !control.action_ || (control.flags_ & kControlFlagManualUpdate))
        return true;
    const auto owned = std::find_if(controls_.begin(), controls_.end(),
                                    [&control](const auto& held) { return held.get() == &control; });
    // The handler is told the control's index, so a control this bar does not hold is left out.
    if (owned == controls_.end()) return true;
    // Copied to locals because the members may be gone when DoUpdate returns.
    const HWND self = m_hWnd;
    const HWND targetHandle = target->m_hWnd;
    CCmdUI state;
    state.m_nID = control.id_;
    state.m_nIndex = UINT(owned - controls_.begin());
    state.m_nIndexMax = UINT(controls_.size());
    state.m_pAction = control.action_;
    state.m_pOther = this;
    state.DoUpdate(target, disableIfNoHandler);
    // A handler may have closed the frame (and this bar with it).
    return FromHandlePermanent(self) && FromHandlePermanent(targetHandle);
}

void CXTPToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
    if (!target) return;
    // Goes by index and reads the size anew each time, because a command handler may add or remove
    // controls.
    for (size_t i = 0; i < controls_.size(); ++i) {
        CXTPControl* control = controls_[i].get();
        // A hidden control's state is nobody's to see, and each of its updates routes through
        // every window of the frame: it is brought up to date when it shows again.
        if (control->hideFlags_ != 0) continue;
        if (!UpdateControl(*control, target, disableIfNoHandler)) return;
    }
}

LRESULT CXTPToolBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    QToolBar* bar = Bar();
    // The message carries in wParam whether commands without a handler are to be disabled. A
    // hidden bar is skipped to save the routing.
    if (bar && !bar->isHidden()) OnUpdateCmdUI(TargetFrame(), BOOL(wParam));
    return 0;
}

void CXTPToolBar::OnInitialUpdate() {
    // Buttons get their visibility from their hide flags first, since the separators are then
    // worked out from it. Separators are left out here for that reason.
    for (auto& control : controls_)
        if (control->action_ && !control->action_->isSeparator())
            control->action_->setVisible(control->hideFlags_ == 0);
    ShowSeparatorsBetweenGroups();
    OnUpdateCmdUI(TargetFrame(), TRUE);
}

void CXTPToolBar::Refresh() {
    // A hook may change the bar (add or remove controls): each control present at the start
    // runs once, looked up again after every hook.
    if (!layingOut_) {
        layingOut_ = true;
        std::vector<CXTPControl*> present;
        for (const auto& control : controls_)
            present.push_back(control.get());
        for (CXTPControl* control : present) {
            // The address is only compared, not followed, until it is known to be in the list.
            // Controls added by a hook wait for the next Refresh.
            const bool stillHere =
                std::any_of(controls_.begin(), controls_.end(),
                            [control](const auto& owned) { return owned.get() == control; });
            if (stillHere) control->OnBeforeBarLayout();
        }
        layingOut_ = false;
    }
    if (QToolBar* bar = Bar()) {
        bar->updateGeometry();
        bar->update();
    }
}

// ---- CXTPMenuBar ----

CXTPMenuBar::CXTPMenuBar() = default;

CXTPMenuBar::~CXTPMenuBar() = default;

// Works once per object and only in a frame with a QMainWindow. A menu is loaded only if the frame
// has none or its help id, which MFC sets to the frame's resource id, is a different one.
BOOL CXTPMenuBar::Attach(CFrameWnd* frame, LPCSTR title, UINT menuId) {
    QMainWindow* window = MainWindowOf(frame);
    if (!window || m_hWnd) return FALSE;
    if (!frame->GetMenu() || frame->m_nIDHelp != menuId) {
        auto menu = std::make_unique<CMenu>();
        if (!menu->LoadMenu(menuId)) return FALSE;
        frame->SetMenu(menu.get());
        // The frame is given a bare pointer, so this object keeps the menu alive. Moving the owner
        // does not change the menu's address.
        menu_ = std::move(menu);
    }
    title_ = title ? title : "";
    CREATESTRUCT cs;
    cs.style = LONG(WS_CHILD | WS_VISIBLE);
    cs.lpszClass = "ToolkitMenuBar";
    // Points into title_, which is a member and so outlasts the call.
    cs.lpszName = title_.c_str();
    // The frame's menu bar stays the frame's: this object only names it.
    AttachWidget(window->menuBar(), false, cs);
    return TRUE;
}
