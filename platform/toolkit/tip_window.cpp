/*
 * Shows a floating note as a Qt tool-tip widget that draws itself from a State shared with the
 * window object, the timers' handlers and a pointer watch. ShowTipWindow sizes and places the
 * widget and starts the timers; the show timer makes it visible. The hide timer, HideTipWindow or
 * the pointer leaving the item's area takes it down, and each of these also ends the watch. The
 * timers and the watch are children of the widget and go with it, while State must outlive the
 * widget because both widget and watch keep bare pointers to it.
 */
#include "mfc/precompiled.h"

#include "toolkit/tip_window.h"

#include "mfc/wnd_internal.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

IMPLEMENT_DYNAMIC(CXTPTipWindow, CWnd)

struct CXTPTipWindow::State {
    QString title;
    QString body;
    QSize margins{3, 3};
    int lineSpace = 3;
    bool showTitle = true;
    // Not owned; used to turn client coordinates into screen coordinates. Without a parent the
    // coordinates are taken as screen ones.
    CWnd* parent = nullptr;
    // Both timers are null until CreateWidget has run, so code that uses them first checks that
    // the widget exists.
    QTimer* showTimer = nullptr;
    QTimer* hideTimer = nullptr;
    // The area the tip belongs to, in screen coordinates (empty: none).
    QRect area;
    // Holds a TipLeaveWatch, a type defined further down in this file, so users cast it back.
    QObject* leaveWatch = nullptr;
};

using mfc_internal::FromQString;

namespace {

// Paints the title and body lines with expanded tabs.
class TipWidget : public QWidget {
public:
    explicit TipWidget(const CXTPTipWindow::State* state) : QWidget(nullptr, Qt::ToolTip), state_(state) {
        // Keeps the keyboard focus in the window the user is working in.
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    QStringList Lines() const {
        QStringList lines;
        if (state_->showTitle && !state_->title.isEmpty()) lines << state_->title;
        if (!state_->body.isEmpty()) lines << state_->body.split('\n');
        return lines;
    }
    // Rows all get the bold font's height, so the title and body share one grid. With three lines,
    // a bold height of 15, a line space of 3 and margins of 3, the height is 3 * 18 + 6 = 60. The
    // extra 2 in the width are for the border, one pixel on each side.
    QSize sizeHint() const override {
        const QStringList lines = Lines();
        QFont bold = font();
        bold.setBold(true);
        int width = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QFontMetrics metrics(i == 0 && state_->showTitle && !state_->title.isEmpty() ? bold
                                                                                               : font());
            // Measured with the same tab expansion that paintEvent draws with; otherwise lines
            // with tabs would come out too narrow.
            width = std::max(
                width, metrics.boundingRect(QRect(0, 0, 2000, 100), Qt::TextExpandTabs, lines[i]).width());
        }
        const int line = QFontMetrics(bold).height() + state_->lineSpace;
        return QSize(width + 2 * state_->margins.width() + 2,
                     int(lines.size()) * line + 2 * state_->margins.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
        painter.setPen(palette().color(QPalette::Dark));
        // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and
        // height, so the rectangle is made smaller to keep the right and bottom edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ToolTipText));
        const QStringList lines = Lines();
        QFont bold = font();
        bold.setBold(true);
        const int line = QFontMetrics(bold).height() + state_->lineSpace;
        int y = state_->margins.height();
        for (int i = 0; i < lines.size(); ++i) {
            painter.setFont(i == 0 && state_->showTitle && !state_->title.isEmpty() ? bold : font());
            painter.drawText(QRect(state_->margins.width() + 1, y, width(), line),
                             int(Qt::TextExpandTabs) | int(Qt::AlignVCenter), lines[i]);
            y += line;
        }
    }

private:
    const CXTPTipWindow::State* state_;
};

// Hides the tip once the pointer is outside the area it belongs to: the window under the tip
// hears no more moves once the pointer has left it, so it cannot be the one to hide the tip.
class TipLeaveWatch : public QObject {
public:
    TipLeaveWatch(CXTPTipWindow::State* state, QWidget* tip) : QObject(tip), state_(state), tip_(tip) {}

    // A filter on the application sees the events of all its widgets, whichever one the pointer is
    // over. Installing it twice does not make it run twice.
    void Start() { qApp->installEventFilter(this); }
    void Stop() { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        QPoint pointer;
        switch (event->type()) {
        case QEvent::MouseMove:
            pointer = static_cast<QMouseEvent*>(event)->globalPos();
            break;
        case QEvent::Leave:
            // A Leave event has no position of its own.
            pointer = QCursor::pos();
            break;
        default:
            return false;
        }
        if (!state_->area.contains(pointer)) {
            // The watch already runs during the delay, so a pointer that leaves early cancels a
            // tip that has not appeared yet.
            state_->showTimer->stop();
            state_->hideTimer->stop();
            tip_->hide();
            Stop();
        }
        // The watch only listens; events go on to their receivers in either case.
        return false;
    }

private:
    CXTPTipWindow::State* state_;
    QWidget* tip_;
};

} // namespace

CXTPTipWindow::CXTPTipWindow() : state_(std::make_unique<State>()) {}

CXTPTipWindow::~CXTPTipWindow() {
    // The window goes while state_ still exists, since the widget reads from it.
    if (m_hWnd) DestroyWindow();
}

BOOL CXTPTipWindow::Create(CWnd* parent) {
    state_->parent = parent;
    return CreateEx(0, "XTPTipWindow", nullptr, WS_POPUP, CRect(0, 0, 0, 0), parent, 0);
}

QWidget* CXTPTipWindow::CreateWidget(CREATESTRUCT& cs, QWidget*) {
    if (!cs.lpszClass) cs.lpszClass = "XTPTipWindow";
    auto* widget = new TipWidget(state_.get());
    state_->showTimer = new QTimer(widget);
    state_->showTimer->setSingleShot(true);
    state_->hideTimer = new QTimer(widget);
    state_->hideTimer->setSingleShot(true);
    // The size is worked out again here because margins or line space may have changed during the
    // delay.
    QObject::connect(state_->showTimer, &QTimer::timeout, widget, [widget] {
        widget->resize(widget->sizeHint());
        widget->show();
        widget->update();
    });
    auto* watch = new TipLeaveWatch(state_.get(), widget);
    state_->leaveWatch = watch;
    QObject::connect(state_->hideTimer, &QTimer::timeout, widget, [widget, watch] {
        widget->hide();
        // Without this the watch would go on looking at the application's events after the tip has
        // timed out.
        watch->Stop();
    });
    return widget;
}

// A visible tip changes its size and text at once. SetMargins and SetLineSpace only store their
// values, which count from the next time the size is worked out.
void CXTPTipWindow::SetTipText(LPCSTR title, LPCSTR body) {
    state_->title = mfc_internal::ToQString(title);
    state_->body = mfc_internal::ToQString(body);
    if (QWidget* widget = GetWidget()) {
        widget->resize(widget->sizeHint());
        widget->update();
    }
}

CString CXTPTipWindow::GetTitle() const {
    return FromQString(state_->title);
}

CString CXTPTipWindow::GetBody() const {
    return FromQString(state_->body);
}

void CXTPTipWindow::SetMargins(CSize margins) {
    state_->margins = QSize(margins.cx, margins.cy);
}

void CXTPTipWindow::SetLineSpace(int space) {
    state_->lineSpace = std::max(0, space);
}

BOOL CXTPTipWindow::ShowTipWindow(const CRect& itemRect, CPoint point, DWORD, UINT delayMs, UINT elapseMs,
                                  BOOL center, BOOL showTitle) {
    QWidget* widget = GetWidget();
    if (!widget) return FALSE;
    // Has to be set before sizeHint, which counts the title line only when it is shown.
    state_->showTitle = showTitle;
    CPoint at = point;
    if (state_->parent) state_->parent->ClientToScreen(&at);
    const QSize size = widget->sizeHint();
    widget->resize(size);
    // Below the cursor, clear of it.
    widget->move(center ? at.x - size.width() / 2 : at.x, at.y + 20);
    // A hide timer left from an earlier call would take the new tip down too soon.
    state_->hideTimer->stop();
    state_->showTimer->start(int(delayMs));
    // Counted from now, so the delay is added: a delay of 500 and a time of 5000 hide the tip
    // after 5500 ms, 5000 after it appeared.
    if (elapseMs > 0) state_->hideTimer->start(int(delayMs + elapseMs));
    auto* watch = static_cast<TipLeaveWatch*>(state_->leaveWatch);
    // The old watch ends before the area is replaced; with an empty item rectangle it is not
    // started again.
    watch->Stop();
    state_->area = QRect();
    if (!itemRect.IsRectEmpty()) {
        CRect area = itemRect;
        if (state_->parent) state_->parent->ClientToScreen(&area);
        state_->area = QRect(area.left, area.top, area.Width(), area.Height());
        watch->Start();
    }
    return TRUE;
}

void CXTPTipWindow::HideTipWindow() {
    if (!GetWidget()) return;
    state_->showTimer->stop();
    state_->hideTimer->stop();
    static_cast<TipLeaveWatch*>(state_->leaveWatch)->Stop();
    GetWidget()->hide();
}

// Still FALSE during the delay, when the tip has been asked for but the show timer has not fired.
BOOL CXTPTipWindow::IsTipShown() const {
    QWidget* widget = GetWidget();
    return widget && widget->isVisible();
}
