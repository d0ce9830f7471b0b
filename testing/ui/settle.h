// Letting a window finish what Qt defers once it is up, before a test acts on it or looks at
// it: the posted polish and layout requests, and the fitting of a drop-down list to its
// entries. Qt fits a list that adjusts to its contents on a short timer after its entries
// change (the list takes its own size hint, and the layout places it again next); a test that
// acts while that timer is pending meets the list at one size or the other depending on how
// busy the machine is.
#pragma once

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QWidget>

// Whether a drop-down list in `window` has yet to fit itself to entries that changed.
inline bool FittingPending(QWidget* window) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!window || !dispatcher) return false;
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (combo->sizeAdjustPolicy() != QComboBox::AdjustToContents) continue;
        // The fitting timer runs on the list's popup container, a direct child of the box.
        for (QObject* child : combo->children())
            if (child->inherits("QComboBoxPrivateContainer") &&
                !dispatcher->registeredTimers(child).isEmpty())
                return true;
    }
    return false;
}

// Polishes `window`, waits (at most `limitMs`) for its lists' fitting, and delivers what was
// posted meanwhile, so its controls stand where they will stay.
inline void SettleWindow(QWidget* window, int limitMs = 5000) {
    if (!window) return;
    window->ensurePolished();
    QCoreApplication::sendPostedEvents();
    const QDeadlineTimer deadline(limitMs);
    while (FittingPending(window) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents();
}
