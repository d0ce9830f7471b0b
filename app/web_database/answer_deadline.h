// The time a whole answer of the radio database may take. The transport's own time-outs bound
// each wait, to connect and for the next bytes, not the answer: a server that sends a byte every
// so often would hold a query, and the window's reset or close behind it, for ever. From the
// request's first byte out, every wait for the answer is cut to what is left of its time, and once
// it has passed the answer ends there: the call fails as one whose server stopped answering does
// (SOAP_EOF), and the window shows its network error.
#pragma once

#include <functional>

struct soap;

// Microseconds from any fixed point, read at the request and at every piece of the answer.
using AnswerClock = std::function<long long()>;

// What the deadline saw of the context's last answer.
struct AnswerTiming {
    long long microseconds = 0; // from the request to the last reading of the clock
    unsigned long readings = 0; // of the clock, the request's included
    bool expired = false;
};

// Puts the deadline on a context (once; again sets the limit only): every request it sends from
// then on starts the time of its answer afresh.
void BoundAnswerTime(struct soap* context, int seconds);
// The clock the context's deadline reads; the system's monotonic one unless told.
void SetAnswerClock(struct soap* context, AnswerClock clock);
// The timing of the context's last answer; nothing without a deadline.
AnswerTiming AnswerTimingOf(struct soap* context);
// The status of a call on the context: SOAP_EOF when its answer passed its time (the decoder,
// left without the rest, reads the end where it stopped as it pleases: an HTTP status, a syntax
// error), else `status`.
int AnswerDeadlineStatus(struct soap* context, int status);
