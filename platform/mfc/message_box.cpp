// Message boxes and beeps shown with Qt, installed as platform/win's hooks when the program
// starts. Engine's threads may ask too: the box is then shown by the UI thread while the asking
// thread waits for the answer.
#include "mfc/precompiled.h"

#include "mfc/appearance.h"
#include "mfc/frame.h"
#include "mfc/mdi.h"
#include "mfc/win_app.h"
#include "mfc/window_placement.h"
#include "mfc/wnd.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QWindow>

#include <chrono>
#include <thread>
#include <vector>

namespace {

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonChoice> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {
            {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

// The box sizes itself from its text alone, and a window manager cuts a title that does not fit:
// the box is made at least as wide as its title bar needs.
void KeepTitleWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const int width = AfxCaptionWidthNeeded(box.font(), box.windowTitle());
    if (!grid || width == 0) return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  std::max(1, grid->columnCount()));
}

// A box about one window inside the main window (a radio window's failure) opens over that
// window, as its other waits do, once the box knows its size; centred over the main window, the
// boxes of windows that failed at once would lie one on the other.
//
// Several boxes may be up at once (radios lost together), each waiting in its own modal loop.
// Every box that is up answers its own buttons: a modal window blocks all but its ancestors, so
// the boxes shown before the newest one are made its transient children while it is up, and
// get their own parents back when it goes. The rest of the program stays blocked.
class BoxOverWindow : public QMessageBox {
public:
    BoxOverWindow(QWidget* parent, const QWidget* over) : QMessageBox(parent), over_(over) {}
    ~BoxOverWindow() override { Leave(); }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (event->spontaneous()) return;
        if (over_) AfxPlaceOverWindow(this, over_);
        winId();
        Leave();
        BoxesUp().push_back(this);
        LinkBoxesUp();
    }
    void hideEvent(QHideEvent* event) override {
        QMessageBox::hideEvent(event);
        if (event->spontaneous()) return;
        Leave();
        LinkBoxesUp();
    }

private:
    static std::vector<QPointer<BoxOverWindow>>& BoxesUp() {
        static std::vector<QPointer<BoxOverWindow>> boxes;
        return boxes;
    }
    void Leave() {
        auto& boxes = BoxesUp();
        std::erase_if(boxes, [this](const QPointer<BoxOverWindow>& box) { return !box || box == this; });
    }
    QWindow* OwnParentWindow() const {
        const QWidget* parent = parentWidget();
        return parent ? parent->window()->windowHandle() : nullptr;
    }
    // Every box up but the newest under the newest; the newest under its own parent.
    static void LinkBoxesUp() {
        auto& boxes = BoxesUp();
        if (boxes.empty()) return;
        QWindow* newest = boxes.back()->windowHandle();
        QWindow* newestParent = boxes.back()->OwnParentWindow();
        for (const QPointer<BoxOverWindow>& box : boxes)
            if (newestParent == box->windowHandle()) newestParent = nullptr; // never a loop
        for (const QPointer<BoxOverWindow>& box : boxes)
            if (QWindow* window = box->windowHandle())
                window->setTransientParent(box == boxes.back() ? newestParent : newest);
    }

    QPointer<const QWidget> over_;
};

int ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    QWidget* parent = nullptr;
    const QWidget* over = nullptr;
    if (CWnd* wnd = CWnd::FromHandlePermanent(owner); wnd && wnd->GetWidget()) {
        parent = wnd->GetWidget()->window();
        if (dynamic_cast<CFrameWnd*>(wnd) && !wnd->GetWidget()->isWindow()) over = wnd->GetWidget();
    }
    if (!parent) parent = QApplication::activeWindow();
    // A box that asks while another is up belongs to that box's window, not to the box.
    while (auto* up = dynamic_cast<BoxOverWindow*>(parent))
        parent = up->parentWidget();
    const ActiveWindowKeeper keeper;
    BoxOverWindow box(parent, over);
    box.setWindowTitle(QString::fromLocal8Bit(caption.c_str()));
    box.setText(QString::fromLocal8Bit(text.c_str()));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    const auto buttons = ButtonsOf(type);
    QMessageBox::StandardButtons standard;
    for (const auto& choice : buttons)
        standard |= choice.button;
    box.setStandardButtons(standard);
    KeepTitleWhole(box);
    const int wanted = DefaultMessageBoxButton(type);
    for (const auto& choice : buttons)
        if (choice.answer == wanted) box.setDefaultButton(choice.button);
    // Escape answers Cancel where there is one, else the only button of an OK box.
    for (const auto& choice : buttons)
        if (choice.answer == IDCANCEL || buttons.size() == 1) box.setEscapeButton(choice.button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& choice : buttons)
        if (choice.button == clicked) return choice.answer;
    // Closed without a button (only possible when there is a Cancel or single button).
    for (const auto& choice : buttons)
        if (choice.answer == IDCANCEL) return IDCANCEL;
    return buttons.front().answer;
}

bool OnUiThread() {
    return QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
}

} // namespace

void AfxInstallQtDialogHooks() {
    SetMessageBoxHook([](HWND owner, const std::string& text, const std::string& caption, UINT type) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return DefaultMessageBoxButton(type);
        if (OnUiThread()) return ShowBox(owner, text, caption, type);
        int answer = DefaultMessageBoxButton(type);
        QMetaObject::invokeMethod(
            qApp, [&] { answer = ShowBox(owner, text, caption, type); }, Qt::BlockingQueuedConnection);
        return answer;
    });
    SetMessageBeepHook([](UINT) {
        if (OnUiThread())
            QApplication::beep();
        else if (QCoreApplication::instance())
            QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); });
    });
    SetBeepHook([](DWORD, DWORD durationMs) {
        if (OnUiThread()) {
            // The UI thread does not stall for the tone's length.
            QApplication::beep();
            return;
        }
        if (QCoreApplication::instance()) QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    });
}
