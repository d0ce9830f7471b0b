/*
 * Limits how long a whole answer may take by hooking a gSOAP context's send-start and receive
 * callbacks through a plugin. The request hook restarts the clock. The read hook then shortens the
 * receive time-out to the time left, calls the reader it replaced, and reports end of data once
 * the limit is reached. Limit, clock, timing and replaced callbacks live in one record per
 * context, found by the plugin's id, so BoundAnswerTime must come before SetAnswerClock has any
 * effect.
 */
#include "mfc/precompiled.h"

#include "web_database/answer_deadline.h"

#include <stdsoap2.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <new>
#include <utility>

namespace {

constexpr const char* kAnswerDeadlineId = "veltrim-answer-deadline";
constexpr long long kMicrosecondsPerSecond = 1000000;

// The monotonic clock doesn't jump when the system's date is set, so differences between readings
// stay true.
long long MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * kMicrosecondsPerSecond + now.tv_nsec / 1000;
}

struct AnswerDeadlineData {
    long long limitMicroseconds = 0;
    AnswerClock clock;
    long long start = 0;
    bool armed = false; // a request went out
    AnswerTiming timing;
    int (*nextInitSend)(struct soap*) = nullptr;
    std::size_t (*nextRead)(struct soap*, char*, std::size_t) = nullptr;
};

AnswerDeadlineData* DeadlineOf(struct soap* context) {
    return context ? static_cast<AnswerDeadlineData*>(soap_lookup_plugin(context, kAnswerDeadlineId))
                   : nullptr;
}

long long ReadClock(AnswerDeadlineData& deadline) {
    ++deadline.timing.readings;
    return deadline.clock ? deadline.clock() : MonotonicMicroseconds();
}

// A request goes out: its answer's time starts.
int AnswerDeadlineRequest(struct soap* context) {
    AnswerDeadlineData* deadline = DeadlineOf(context);
    if (deadline == nullptr) return SOAP_OK;
    // Cleared before the clock is read, since ReadClock counts the request's own reading in it. A
    // leftover expired flag would make each read of the new answer return 0.
    deadline->timing = AnswerTiming{};
    deadline->start = ReadClock(*deadline);
    deadline->armed = true;
    return deadline->nextInitSend ? deadline->nextInitSend(context) : SOAP_OK;
}

// Every piece of the answer: no wait for it lasts past the answer's time, and once that has passed
// the answer ends, what came last with it.
std::size_t AnswerDeadlineRead(struct soap* context, char* data, std::size_t length) {
    AnswerDeadlineData* deadline = DeadlineOf(context);
    if (deadline == nullptr || deadline->nextRead == nullptr) return 0;
    if (!deadline->armed) return deadline->nextRead(context, data, length);
    if (deadline->timing.expired) return 0;
    const long long left = deadline->limitMicroseconds - deadline->timing.microseconds;
    const int wait = context->recv_timeout; // seconds, or microseconds when negative
    // Both forms become microseconds; 0 means no time-out in gSOAP, so it counts as the longest
    // wait. With a limit of 30 s, 28.5 s used and a time-out of 10, left is 1500000 against
    // 10000000, and the time-out becomes -1500000.
    const long long waitMicroseconds = wait > 0   ? wait * kMicrosecondsPerSecond
                                       : wait < 0 ? -static_cast<long long>(wait)
                                                  : LLONG_MAX;
    if (left < waitMicroseconds)
        context->recv_timeout = -static_cast<int>(std::min<long long>(left, INT_MAX));
    const std::size_t received = deadline->nextRead(context, data, length);
    // The context's own setting returns after each read; otherwise the shortened wait would be
    // taken as the configured one next time.
    context->recv_timeout = wait;
    deadline->timing.microseconds = ReadClock(*deadline) - deadline->start;
    deadline->timing.expired = deadline->timing.microseconds >= deadline->limitMicroseconds;
    return deadline->timing.expired ? 0 : received;
}

void AnswerDeadlineDelete(struct soap*, struct soap_plugin* plugin) {
    delete static_cast<AnswerDeadlineData*>(plugin->data);
}

// The copy takes the replaced callbacks from the record, not from a context, whose hooks would
// call themselves. Start, timing and armed stay at their defaults, so the copy's reads pass
// straight through until it sends a request.
int AnswerDeadlineCopy(struct soap*, struct soap_plugin* to, struct soap_plugin* from) {
    const auto* original = static_cast<const AnswerDeadlineData*>(from->data);
    auto* copy = new (std::nothrow) AnswerDeadlineData;
    if (copy == nullptr) return SOAP_EOM;
    copy->limitMicroseconds = original->limitMicroseconds;
    copy->clock = original->clock;
    copy->nextInitSend = original->nextInitSend;
    copy->nextRead = original->nextRead;
    to->data = copy;
    return SOAP_OK;
}

int AnswerDeadlineCreate(struct soap* context, struct soap_plugin* plugin, void*) {
    auto* deadline = new (std::nothrow) AnswerDeadlineData;
    if (deadline == nullptr) return SOAP_EOM;
    plugin->id = kAnswerDeadlineId;
    plugin->data = deadline;
    plugin->fcopy = AnswerDeadlineCopy;
    plugin->fdelete = AnswerDeadlineDelete;
    deadline->nextInitSend = context->fprepareinitsend;
    deadline->nextRead = context->frecv;
    context->fprepareinitsend = AnswerDeadlineRequest;
    context->frecv = AnswerDeadlineRead;
    return SOAP_OK;
}

} // namespace

void BoundAnswerTime(struct soap* context, int seconds) {
    if (context == nullptr) return;
    // Registering twice would save AnswerDeadlineRead as its own next reader, which would recurse
    // without end.
    if (DeadlineOf(context) == nullptr) soap_register_plugin_arg(context, AnswerDeadlineCreate, nullptr);
    if (AnswerDeadlineData* deadline = DeadlineOf(context))
        deadline->limitMicroseconds = static_cast<long long>(seconds) * kMicrosecondsPerSecond;
}

void SetAnswerClock(struct soap* context, AnswerClock clock) {
    if (AnswerDeadlineData* deadline = DeadlineOf(context)) deadline->clock = std::move(clock);
}

AnswerTiming AnswerTimingOf(struct soap* context) {
    const AnswerDeadlineData* deadline = DeadlineOf(context);
    return deadline ? deadline->timing : AnswerTiming{};
}

int AnswerDeadlineStatus(struct soap* context, int status) {
    return AnswerTimingOf(context).expired ? SOAP_EOF : status;
}
