#include "mfc/precompiled.h"

#include "logs/system_clock.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

#include <cerrno>
#include <cstring>
#include <time.h>

namespace {

constexpr const char* kTimeService = "org.freedesktop.timedate1";
constexpr const char* kTimePath = "/org/freedesktop/timedate1";
// The operator may have to type a password into the authentication agent first.
constexpr int kAuthorisationWaitMs = 120000;

ClockSetResult SetClockDirectly(std::time_t when) {
    const struct timespec to { when, 0 };
    if (::clock_settime(CLOCK_REALTIME, &to) == 0) return {true, {}};
    const int error = errno;
    if (error == EPERM)
        return {false, "the program lacks the privilege to set the system clock and the system's time "
                       "service is not running"};
    return {false, std::strerror(error)};
}

// The service is simply not there (no system bus, or no timedated on it).
bool ServiceMissing(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::NoServer ||
           error.type() == QDBusError::Disconnected;
}

} // namespace

void SetSystemClock(std::time_t when, ClockSetDone done) {
    if (!done) done = [](const ClockSetResult&) {};
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        done(SetClockDirectly(when));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kTimeService, kTimePath, kTimeService, "SetTime");
    // Microseconds since 1970 (absolute, not relative); interactive, so polkit may ask.
    call << qlonglong(when) * 1000000 << false << true;
    call.setInteractiveAuthorizationAllowed(true);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAuthorisationWaitMs));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, [watcher, when, done](QDBusPendingCallWatcher*) {
            watcher->deleteLater();
            const QDBusPendingReply<> reply = *watcher;
            if (!reply.isError()) {
                done({true, {}});
            } else if (ServiceMissing(reply.error())) {
                done(SetClockDirectly(when));
            } else {
                // Refused by polkit, or automatic time synchronisation is on: the service says why.
                const QString message = reply.error().message();
                done({false, message.isEmpty() ? reply.error().name().toStdString() : message.toStdString()});
            }
        });
}
