#include "testing/message_sink.h"

#include <chrono>

MessageSink::MessageSink() {
    hwnd_ = RegisterMessageTarget([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        std::lock_guard lock(mutex_);
        messages_.push_back({hwnd, message, wParam, lParam});
        answered_.push_back(false);
        return 0;
    });
}

MessageSink::~MessageSink() {
    DestroyMessageTarget(hwnd_);
}

void MessageSink::Deliver(const MSG& msg) {
    if (msg.message == WM_QUIT)
        quit_seen_ = true;
    else
        DispatchMessage(&msg);
}

std::size_t MessageSink::Pump() {
    std::size_t count = 0;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        Deliver(msg);
        ++count;
    }
    return count;
}

std::optional<PostedMessage>
MessageSink::TakeFirstMatch(const std::function<bool(const PostedMessage&)>& matches) {
    std::lock_guard lock(mutex_);
    for (std::size_t index = 0; index < messages_.size(); ++index) {
        if (answered_[index] || !matches(messages_[index])) continue;
        answered_[index] = true;
        return messages_[index];
    }
    return std::nullopt;
}

std::optional<PostedMessage> MessageSink::WaitFor(const std::function<bool(const PostedMessage&)>& matches,
                                                  DWORD timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Pump();
    for (;;) {
        if (auto found = TakeFirstMatch(matches)) return found;
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0) return std::nullopt;
        MSG msg;
        const int got = GetMessage(&msg, 0, 0, 0, DWORD(remaining));
        if (got == -1) continue; // timed out: the deadline check above ends the wait
        if (got == 0)
            quit_seen_ = true;
        else
            Deliver(msg);
    }
}

std::optional<PostedMessage> MessageSink::WaitFor(UINT message, DWORD timeoutMs) {
    return WaitFor([message](const PostedMessage& posted) { return posted.message == message; }, timeoutMs);
}

std::vector<PostedMessage> MessageSink::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::size_t MessageSink::Count(UINT message) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& posted : messages_)
        count += posted.message == message;
    return count;
}

void MessageSink::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    answered_.clear();
}
