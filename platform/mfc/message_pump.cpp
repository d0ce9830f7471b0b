// The UI thread's message queue inside Qt's event loop: draining posted messages when the
// queue's wake hook fires, the modal-wait pump, input pre-translation and idle processing.
#include "mfc/precompiled.h"

#include "mfc/dialog.h"
#include "mfc/win_app.h"
#include "mfc/wnd.h"
#include "mfc/wnd_internal.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

using namespace mfc_internal;

namespace {

const QEvent::Type kDrainEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kIdleEvent = QEvent::Type(QEvent::registerEventType());

// Where other threads' wake-ups go; cleared (under its lock) when the pump goes, since a
// posting thread may hold a copy of the hook at that moment.
struct WakeTarget {
    std::mutex mutex;
    QObject* pump = nullptr;
    std::atomic<bool> drainPosted{false};
};

bool IsInputMessage(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// How often a close held back for a stand-in dialog looks whether the wait has ended.
constexpr int kHeldCloseCheckMs = 50;

// After the program's own work (engine notices, timers) the idle pass runs again no sooner than
// this: often enough that a button follows at once to the eye, seldom enough that busy radios
// do not keep every window's buttons asking. The operator's input brings it at once.
int idle_refresh_ms = 250;

// The events by which the operator acts on a window (a close from its title bar included).
bool IsOperatorEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Menus and tips open over whichever window asked for them.
bool IsPopup(Qt::WindowType type) {
    return type == Qt::Popup || type == Qt::ToolTip;
}

// The pump for a thread other than the UI thread: its own queue, input dropped, a quit put
// back and reported.
bool WorkerPump() {
    std::size_t budget = PendingMessageCount();
    MSG msg;
    while (budget-- > 0 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return false;
        }
        if (!IsInputMessage(msg.message)) DispatchMessage(&msg);
    }
    return true;
}

class MessagePump : public QObject {
public:
    MessagePump() : wake_(std::make_shared<WakeTarget>()) {
        wake_->pump = this;
        refreshTimer_.setSingleShot(true);
        connect(&refreshTimer_, &QTimer::timeout, this, [this] {
            RestartIdle();
            ScheduleIdle();
        });
        std::weak_ptr<WakeTarget> weak = wake_;
        SetThreadWakeHook([weak] {
            auto target = weak.lock();
            if (!target) return;
            std::lock_guard lock(target->mutex);
            if (target->pump && !target->drainPosted.exchange(true))
                QCoreApplication::postEvent(target->pump, new QEvent(kDrainEvent));
        });
        SetPumpHook([] { return Instance() ? Instance()->ModalPump() : WorkerPump(); });
        qApp->installEventFilter(this);
        if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ScheduleIdle(); });
        // Messages may already wait (posted before the loop existed).
        if (PendingMessageCount() > 0) ScheduleDrain();
    }

    ~MessagePump() override {
        {
            std::lock_guard lock(wake_->mutex);
            wake_->pump = nullptr;
        }
        SetThreadWakeHook(nullptr);
        SetPumpHook(nullptr);
        if (instance_ == this) instance_ = nullptr;
    }

    static MessagePump* Instance() {
        if (!instance_ || QThread::currentThread() != instance_->thread()) return nullptr;
        return instance_;
    }
    static void Install() {
        if (instance_ || !qApp) return;
        instance_ = new MessagePump;
        // Gone with the application, before Qt's objects are.
        QObject::connect(qApp, &QObject::destroyed, [] { instance_ = nullptr; });
        instance_->setParent(qApp);
    }

    void RequestQuit(int code) {
        quitPending_ = true;
        quitCode_ = code;
        QCoreApplication::exit(code);
    }
    bool QuitPending() const { return quitPending_; }
    void ClearQuit() {
        quitPending_ = false;
        quitCode_ = 0;
    }
    int QuitCode() const { return quitPending_ ? quitCode_ : -1; }
    void SetMainLoopRunning(bool running) {
        mainLoopRunning_ = running;
        // A main loop begins with its first idle pass.
        if (running) RestartIdle();
    }

    void NoteActivity(bool input) {
        if (input || !sinceIdleStart_.isValid() || sinceIdleStart_.elapsed() >= idle_refresh_ms) {
            RestartIdle();
            return;
        }
        // Too soon after the last pass began: the next comes when the interval is over.
        if (!refreshTimer_.isActive())
            refreshTimer_.start(std::max<qint64>(0, idle_refresh_ms - sinceIdleStart_.elapsed()));
    }

    void RestartIdle() {
        refreshTimer_.stop();
        idleCount_ = 0;
        idleDone_ = false;
    }

    bool ModalPump() {
        if (quitPending_) return false;
        ++modalDepth_;
        Drain(true);
        if (QWidget* standIn = ActiveStandIn()) {
            // The dialog that stands for a modal loop takes the operator's input, as that loop
            // would deliver it; the filter keeps it from every other window.
            const QPointer<QWidget> outer = inputWindow_;
            inputWindow_ = standIn;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            inputWindow_ = outer;
        } else {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        Drain(true);
        --modalDepth_;
        return !quitPending_;
    }

    void BeginStandIn(CWnd* dialog) {
        QWidget* widget = dialog ? dialog->GetWidget() : nullptr;
        if (!widget) return;
        // A modal dialog the work was started from (a wizard) stays under it; one opened later
        // (a question the work asks) runs its own loop above it.
        standIns_.push_back({widget->window(), dialog->m_hWnd, QApplication::activeModalWidget()});
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == kDrainEvent) {
            wake_->drainPosted = false;
            // Inside a modal wait, queued keyboard and mouse messages are dropped too.
            Drain(modalDepth_ > 0);
            return true;
        }
        if (event->type() == kIdleEvent) {
            idlePosted_ = false;
            RunIdle();
            return true;
        }
        return QObject::event(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (inputWindow_ && IsOperatorEvent(event->type()) && !InsideInputWindow(watched, event->type())) {
            try {
                KeepFromOtherWindow(watched, event);
            } catch (...) {
                ReportStrayException("input held back for a stand-in dialog");
            }
            return true;
        }
        if (inputWindow_ && event->type() == QEvent::WindowActivate && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && watched != inputWindow_ &&
            !IsPopup(static_cast<QWidget*>(watched)->windowType()))
            BringForward(inputWindow_); // the keys stay with the dialog, as with a modal one
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        try {
            return PreTranslateInput(widget, static_cast<QInputEvent*>(event));
        } catch (...) {
            ReportStrayException("input pre-translation");
            return false;
        }
    }

private:
    struct StandIn {
        QPointer<QWidget> window;
        HWND hwnd = 0;
        QPointer<QWidget> modalBelow; // the modal dialog that was up when it began, if any
    };

    // The innermost stand-in dialog that is up, unless a modal dialog opened after it runs its
    // own loop above it: that loop has the input, and a wait inside it keeps input out as any
    // wait does. The modal dialog the work was started from is one of the windows it blocks.
    QWidget* ActiveStandIn() {
        ForgetClosedStandIns();
        if (standIns_.empty()) return nullptr;
        const StandIn& top = standIns_.back();
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != top.modalBelow) return nullptr;
        return top.window;
    }
    void ForgetClosedStandIns() {
        while (!standIns_.empty() && !StandInUp(standIns_.back()))
            standIns_.pop_back();
    }
    static bool StandInUp(const StandIn& standIn) {
        return standIn.window && CWnd::FromHandlePermanent(standIn.hwnd) != nullptr;
    }

    bool InsideInputWindow(QObject* watched, QEvent::Type type) const {
        if (watched->isWidgetType()) {
            const QWidget* window = static_cast<QWidget*>(watched)->window();
            return window == inputWindow_ || IsPopup(window->windowType());
        }
        if (auto* window = qobject_cast<QWindow*>(watched))
            return window == inputWindow_->windowHandle() || IsPopup(window->type());
        if (auto* shortcut = qobject_cast<QShortcut*>(watched))
            return shortcut->parentWidget() && shortcut->parentWidget()->window() == inputWindow_;
        // A menu action's shortcut belongs to some other window; anything else is no window's.
        return type != QEvent::Shortcut;
    }

    // What the operator did to another window while the stand-in dialog is up: a key or a
    // move goes nowhere (and is not kept for later); a click beeps and brings the dialog
    // forward; closing the main window stops the dialog's work first (its Cancel) and closes
    // the window once the wait is over.
    void KeepFromOtherWindow(QObject* watched, QEvent* event) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            event->accept(); // no shortcut of that window fires either
            return;
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            MessageBeep(MB_OK);
            BringForward(inputWindow_);
            return;
        case QEvent::Close:
            event->ignore();
            if (!event->spontaneous()) return;
            if (IsMainWindow(watched)) {
                HoldCloseOfMainWindow();
            } else {
                MessageBeep(MB_OK);
                BringForward(inputWindow_);
            }
            return;
        default:
            return;
        }
    }

    static bool IsMainWindow(QObject* watched) {
        CWinApp* app = AfxGetApp();
        CWnd* main = app ? app->GetMainWnd() : nullptr;
        QWidget* widget = main ? main->GetWidget() : nullptr;
        return widget && (watched == widget || watched == widget->windowHandle());
    }

    void HoldCloseOfMainWindow() {
        CWinApp* app = AfxGetApp();
        CWnd* main = app ? app->GetMainWnd() : nullptr;
        if (!main) return;
        heldClose_ = main->m_hWnd;
        if (!standIns_.empty())
            if (CWnd* dialog = CWnd::FromHandlePermanent(standIns_.back().hwnd))
                dialog->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED), 0);
        if (!heldCloseCheck_) {
            heldCloseCheck_ = new QTimer(this);
            connect(heldCloseCheck_, &QTimer::timeout, this, [this] { CloseHeldWindow(); });
        }
        heldCloseCheck_->start(kHeldCloseCheckMs);
    }

    // The held close goes on once nothing waits any more: no stand-in up, no modal wait or
    // modal dialog running, back in the loop that dispatched the work.
    void CloseHeldWindow() {
        ForgetClosedStandIns();
        if (!standIns_.empty() || modalDepth_ > 0 || InModalWait() ||
            QApplication::activeModalWidget() != nullptr || QThread::currentThread()->loopLevel() > 1)
            return;
        heldCloseCheck_->stop();
        const HWND target = heldClose_;
        heldClose_ = 0;
        if (quitPending_) return;
        if (CWnd* window = CWnd::FromHandlePermanent(target)) {
            try {
                window->SendMessage(WM_CLOSE);
            } catch (...) {
                ReportStrayException("closing the main window");
            }
        }
    }

    static void BringForward(QWidget* window) {
        if (!window) return;
        QPointer<QWidget> target = window;
        // After the event that asked: the window manager may still be handing the activation.
        QTimer::singleShot(0, window, [target] {
            if (!target || !target->isVisible()) return;
            target->raise();
            target->activateWindow();
        });
    }

    // Dispatches what waits now, so a handler that posts to itself cannot starve Qt's events.
    void Drain(bool dropInput) {
        std::size_t budget = PendingMessageCount();
        MSG msg;
        while (budget-- > 0 && !quitPending_ && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                RequestQuit(int(msg.wParam));
                return;
            }
            if (dropInput && IsInputMessage(msg.message)) continue;
            // A handler that runs a loop of its own (a box waiting for the operator) leaves the
            // messages behind it to that loop, as a modal loop takes posted messages on Windows:
            // another window's message must not wait until the box is answered.
            if (PendingMessageCount() > 0) ScheduleDrain();
            NoteActivity(IsInputMessage(msg.message));
            try {
                if (!PreTranslate(&msg)) DispatchMessage(&msg);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "veltrim: message 0x%04X to window %u: %s\n", msg.message, msg.hwnd,
                             error.what());
            } catch (...) {
                std::fprintf(stderr, "veltrim: message 0x%04X to window %u failed\n", msg.message, msg.hwnd);
            }
        }
        if (!quitPending_ && PendingMessageCount() > 0) ScheduleDrain();
    }

    void ScheduleDrain() {
        if (!wake_->drainPosted.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
    }

    static BOOL PreTranslate(MSG* msg) {
        if (CWinApp* app = AfxGetApp()) return app->PreTranslateMessage(msg);
        for (CWnd* wnd = CWnd::FromHandlePermanent(msg->hwnd); wnd; wnd = wnd->GetParent()) {
            if (wnd->PreTranslateMessage(msg)) return TRUE;
            if (IsTopLevelDialog(wnd)) break;
        }
        return FALSE;
    }

    // Keyboard and mouse input reach PreTranslateMessage as the messages Windows would queue.
    bool PreTranslateInput(QWidget* widget, QInputEvent* event) {
        // Qt offers an ignored event to each parent in turn: translate it once.
        const bool mouse = event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease;
        QPoint global;
        int key = 0;
        if (event->type() == QEvent::Wheel)
            global = static_cast<QWheelEvent*>(event)->globalPosition().toPoint();
        else if (mouse)
            global = static_cast<QMouseEvent*>(event)->globalPos();
        else
            key = static_cast<QKeyEvent*>(event)->key();
        if (lastInput_.type == event->type() && lastInput_.timestamp == event->timestamp() &&
            lastInput_.global == global && lastInput_.key == key && lastInput_.target &&
            widget->isAncestorOf(lastInput_.target))
            return false;
        lastInput_ = {event->type(), event->timestamp(), global, key, widget};

        CWnd* wnd = CWnd::FromWidget(widget);
        if (!wnd) return false;
        MSG msg{wnd->m_hWnd, 0, 0, 0, GetTickCount()};
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            msg.wParam = VirtualKeyOf(keyEvent);
            if (!msg.wParam) return false;
            msg.message = event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
            msg.lParam = LPARAM(1 | (keyEvent->isAutoRepeat() ? (1u << 30) : 0));
            break;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            msg.message = WM_MOUSEWHEEL;
            msg.wParam = MAKEWPARAM(WORD(MouseKeyFlags(wheel->buttons(), wheel->modifiers())),
                                    WORD(SHORT(wheel->angleDelta().y())));
            msg.lParam = MAKELPARAM(WORD(SHORT(global.x())), WORD(SHORT(global.y())));
            break;
        }
        default: {
            auto* mouseEvent = static_cast<QMouseEvent*>(event);
            msg.message = MouseMessageOf(event->type(), mouseEvent->button());
            if (!msg.message) return false;
            msg.wParam = MouseKeyFlags(mouseEvent->buttons(), mouseEvent->modifiers());
            QWidget* client = wnd->GetClientWidget() ? wnd->GetClientWidget() : widget;
            const QPoint local = client->mapFromGlobal(global);
            msg.lParam = MAKELPARAM(WORD(SHORT(local.x())), WORD(SHORT(local.y())));
            break;
        }
        }
        if (msg.message != WM_MOUSEMOVE) NoteActivity(true);
        return PreTranslate(&msg) != FALSE;
    }

    // Only the main loop idles: a modal loop (a dialog, a message box) must not, since the
    // application may decide there to end the program.
    bool MayIdle() const {
        return mainLoopRunning_ && !quitPending_ && QThread::currentThread()->loopLevel() == 1 && AfxGetApp();
    }

    void ScheduleIdle() {
        if (idleDone_ || idlePosted_ || !MayIdle()) return;
        idlePosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kIdleEvent), Qt::LowEventPriority);
    }

    void RunIdle() {
        if (!MayIdle()) return;
        BOOL more = FALSE;
        if (idleCount_ == 0) sinceIdleStart_.start();
        try {
            more = AfxGetApp()->OnIdle(idleCount_++);
        } catch (...) {
            ReportStrayException("idle processing");
        }
        if (!more)
            idleDone_ = true;
        else if (PendingMessageCount() == 0)
            ScheduleIdle();
    }

    struct LastInput {
        QEvent::Type type = QEvent::None;
        ulong timestamp = 0;
        QPoint global;
        int key = 0;
        QPointer<QWidget> target;
    };

    static inline MessagePump* instance_ = nullptr;
    std::shared_ptr<WakeTarget> wake_;
    int modalDepth_ = 0;
    bool quitPending_ = false;
    int quitCode_ = 0;
    bool mainLoopRunning_ = false;
    LONG idleCount_ = 0;
    bool idleDone_ = false;
    bool idlePosted_ = false;
    // Since the last pass began (its count 0); the pass the program's own work asks for waits
    // on the timer until the refresh interval is over.
    QElapsedTimer sinceIdleStart_;
    QTimer refreshTimer_;
    LastInput lastInput_;
    std::vector<StandIn> standIns_;
    // The stand-in dialog whose wait is pumping now, if any: the only window input reaches.
    QPointer<QWidget> inputWindow_;
    // The main window whose close waits for the stand-in dialog's work to end.
    HWND heldClose_ = 0;
    QTimer* heldCloseCheck_ = nullptr;
};

} // namespace

namespace mfc_internal {

void NoteActivity(bool input) {
    if (MessagePump* pump = MessagePump::Instance()) pump->NoteActivity(input);
}

int SetIdleRefreshInterval(int ms) {
    const int previous = idle_refresh_ms;
    idle_refresh_ms = std::max(0, ms);
    return previous;
}

void ReportStrayException(const char* where) {
    try {
        throw;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "veltrim: %s: %s\n", where, error.what());
    } catch (...) {
        std::fprintf(stderr, "veltrim: %s failed\n", where);
    }
}

bool QuitPending() {
    MessagePump* pump = MessagePump::Instance();
    return pump && pump->QuitPending();
}

void ClearQuit() {
    if (MessagePump* pump = MessagePump::Instance()) pump->ClearQuit();
}

void SetMainLoopRunning(bool running) {
    if (MessagePump* pump = MessagePump::Instance()) pump->SetMainLoopRunning(running);
}

void BeginModalStandIn(CWnd* dialog) {
    if (MessagePump* pump = MessagePump::Instance()) pump->BeginStandIn(dialog);
}

} // namespace mfc_internal

void AfxInstallMessagePump() {
    MessagePump::Install();
}

int AfxGetQuitCode() {
    MessagePump* pump = MessagePump::Instance();
    return pump ? pump->QuitCode() : -1;
}
