// Notices the operator reads once a run: what the program found wrong with its surroundings
// (a folder others may change, told for every write the file kit of win/file_kit.h makes; a
// settings file that refuses its values), said when it is first
// met and never again, however often the program meets it, unless the program forgets it. The
// box waits for the event loop, outside any modal wait; without an application (headless) it is
// shown at once. The text goes to standard error at once too. Safe from any thread.
#pragma once

#include <string>

// Tells `text` under `caption` unless a notice of the same `what` was told (or waits) already.
void TellOperatorOnce(const std::string& what, const std::string& caption, const std::string& text);
// Counts `what` as told: another notice says it. One of its own that waits is not shown.
void CountOperatorTold(const std::string& what);
// Whether the box of `what` has shown (or is showing), not merely waits.
bool OperatorToldOf(const std::string& what);
// Forgets the notice of `what` (every notice whose `what` begins with `prefix`): one that
// waits is not shown, and the next one is news again.
void ForgetOperatorNotice(const std::string& what);
void ForgetOperatorNotices(const std::string& prefix);
