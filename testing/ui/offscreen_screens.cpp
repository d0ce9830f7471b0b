/*
 * Reports each screen to Qt as removed by the platform.
 */
#include "testing/ui/offscreen_screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

void RemoveScreensBeforeExit() {
    // screens() returns a copy, so removals don't disturb the loop.
    for (QScreen* screen : QGuiApplication::screens())
        QWindowSystemInterface::handleScreenRemoved(screen->handle());
}
