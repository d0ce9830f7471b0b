// Records the messages posted (or sent) to a message target, for headless tests.
//
//   MessageSink sink;                                  // a target owned by this thread
//   StartScanning(sink.Hwnd());                        // code that posts to it from any thread
//   auto update = sink.WaitFor(WM_SCAN_UPDATE, 2000);  // pumps this thread's queue meanwhile
//   ASSERT_TRUE(update);
//   EXPECT_EQ(update->wParam, 3u);
//
// Each successful WaitFor takes the first matching message it has not answered before, so
// waiting twice for the same message waits for the second one. Messages() lists everything
// received. Waits use real time (never the virtual clock) and block on the queue: no sleeps.
// Create, pump and wait on the thread that created the sink.
#pragma once

#include "win/messages.h"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

struct PostedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class MessageSink {
public:
    MessageSink();
    ~MessageSink();
    MessageSink(const MessageSink&) = delete;
    MessageSink& operator=(const MessageSink&) = delete;

    HWND Hwnd() const { return hwnd_; }

    // Dispatches every message already waiting for this thread; answers how many it took off
    // the queue (a WM_QUIT among them included).
    std::size_t Pump();
    // Pumps until a message matching the predicate has arrived, or timeoutMs passed.
    std::optional<PostedMessage> WaitFor(const std::function<bool(const PostedMessage&)>& matches,
                                         DWORD timeoutMs);
    std::optional<PostedMessage> WaitFor(UINT message, DWORD timeoutMs);

    std::vector<PostedMessage> Messages() const;
    std::size_t Count(UINT message) const;
    // A WM_QUIT was met while pumping (it is taken off the queue, not delivered).
    bool QuitSeen() const { return quit_seen_; }
    void Clear();

private:
    std::optional<PostedMessage> TakeFirstMatch(const std::function<bool(const PostedMessage&)>& matches);
    void Deliver(const MSG& msg);

    HWND hwnd_ = 0;
    bool quit_seen_ = false;
    mutable std::mutex mutex_;
    std::vector<PostedMessage> messages_;
    std::vector<bool> answered_;
};
