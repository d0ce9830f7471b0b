// Acting on a modal dialog from a test: the dialog's own loop runs, so the test's action is
// queued to run once the dialog is up and settled.
#pragma once

#include "testing/ui/settle.h"

#include "mfc/wnd.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// Runs `act` on the modal dialog of type T once it is up and settled (see SettleWindow): the
// dialog becomes the active modal widget on show, before its posted layout and polish are
// delivered and before its lists have fitted their entries. A dialog that never comes ends
// the run through the time-out (Escape to whatever is modal) instead of hanging the test.
template <class T> void WhenShown(std::function<void(T&)> act) {
    auto poll = std::make_shared<std::function<void(int)>>();
    // The pending timer holds the poll, not the poll itself, so nothing is left behind.
    std::weak_ptr<std::function<void(int)>> weak = poll;
    *poll = [act, weak](int tries) {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = modal ? dynamic_cast<T*>(CWnd::FromWidget(modal)) : nullptr;
        if (dialog && (!FittingPending(modal) || tries == 0)) {
            SettleWindow(modal);
            act(*dialog);
            return;
        }
        if (tries > 0) {
            if (auto self = weak.lock()) QTimer::singleShot(10, [self, tries] { (*self)(tries - 1); });
        } else if (modal) {
            QApplication::postEvent(modal, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
        }
    };
    QTimer::singleShot(0, [poll] { (*poll)(500); });
}

// Runs `act` on the file chooser (CFileDialog's) once it shows and has been activated, as the
// operator meets it (its file name box has the focus then), and closes it if `act` left it
// open. A question the chooser asks on accepting (a folder that is not there, a file to
// replace) is answered no, and the test fails instead of waiting. A test that expects no chooser
// deletes the returned watch before it ends, or the next test's chooser would meet its `act`.
inline QPointer<QTimer> WhenFileDialogShown(std::function<void(QFileDialog*)> act) {
    auto* poll = new QTimer;
    auto polls = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act, polls] {
        QFileDialog* shown = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                shown = dialog;
        if ((!shown || !shown->isActiveWindow()) && ++*polls < 500) return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(200, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the file dialog asked: " << box->text().toStdString();
                box->reject();
            }
        });
        if (shown) act(shown);
        if (shown && shown->isVisible()) shown->reject();
    });
    poll->start(10);
    return poll;
}

// Types `name` into the chooser's file name box, as the operator does. QFileDialog::selectFile
// leaves a box that has the focus alone, and the box takes the focus once the chooser is
// activated: a file chosen that way was lost whenever the activation came first.
inline void TypeFileName(QFileDialog* chooser, const std::string& name) {
    auto* box = chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr) << "the chooser has no file name box";
    box->setText(QString::fromStdString(name));
}
