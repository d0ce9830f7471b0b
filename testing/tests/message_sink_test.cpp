#include "testing/message_sink.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr UINT WM_PROGRESS = WM_USER + 1;
constexpr UINT WM_DONE = WM_USER + 2;

TEST(MessageSink, WaitsForAMessagePostedFromAnotherThread) {
    MessageSink sink;
    std::thread worker([hwnd = sink.Hwnd()] {
        for (WPARAM step = 1; step <= 3; ++step)
            PostMessage(hwnd, WM_PROGRESS, step, LPARAM(step) * 10);
        PostMessage(hwnd, WM_DONE, 0, -1);
    });

    const auto done = sink.WaitFor(WM_DONE, 5000);
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->hwnd, sink.Hwnd());
    EXPECT_EQ(done->lParam, -1);
    EXPECT_EQ(sink.Count(WM_PROGRESS), 3u);
    ASSERT_EQ(sink.Messages().size(), 4u);
    EXPECT_EQ(sink.Messages()[1].wParam, 2u);
    EXPECT_EQ(sink.Messages()[1].lParam, 20);
}

TEST(MessageSink, EachWaitTakesTheNextMatchingMessage) {
    MessageSink sink;
    for (WPARAM step = 1; step <= 3; ++step)
        PostMessage(sink.Hwnd(), WM_PROGRESS, step, 0);

    EXPECT_EQ(sink.WaitFor(WM_PROGRESS, 1000)->wParam, 1u);
    EXPECT_EQ(sink.WaitFor(WM_PROGRESS, 1000)->wParam, 2u);
    auto odd = [](const PostedMessage& posted) { return posted.message == WM_PROGRESS && posted.wParam % 2; };
    EXPECT_EQ(sink.WaitFor(odd, 1000)->wParam, 3u);
    EXPECT_FALSE(sink.WaitFor(WM_PROGRESS, 20));
}

TEST(MessageSink, WaitTimesOutInRealTimeEvenOnAVirtualClock) {
    ScopedVirtualClock clock; // frozen: a wait measured on it would never end
    MessageSink sink;
    PostMessage(sink.Hwnd(), WM_PROGRESS, 0, 0);
    EXPECT_FALSE(sink.WaitFor(WM_DONE, 30));
    EXPECT_EQ(sink.Count(WM_PROGRESS), 1u); // pumped while waiting
}

TEST(MessageSink, PumpDeliversWhatIsWaitingAndSetsQuitAside) {
    MessageSink sink;
    PostMessage(sink.Hwnd(), WM_PROGRESS, 7, 0);
    PostQuitMessage(3);
    EXPECT_EQ(sink.Pump(), 2u);
    EXPECT_EQ(sink.Count(WM_PROGRESS), 1u);
    EXPECT_TRUE(sink.QuitSeen());
    sink.Clear();
    EXPECT_TRUE(sink.Messages().empty());
}

TEST(ScopedVirtualClock, DrivesTheTickAndRestoresThePreviousClock) {
    ClockSource* before = &CurrentClockSource();
    {
        ScopedVirtualClock clock(1000);
        EXPECT_EQ(GetTickCount(), 1000u);
        const std::uint64_t wallBefore = GetLongTimeNow();
        clock.Advance(250);
        EXPECT_EQ(GetTickCount(), 1250u);
        EXPECT_EQ(GetLongTimeNow() - wallBefore, 250u * 10'000u);
        clock.SetTick(0xFFFFFFF0u);
        EXPECT_EQ(clock.Tick(), 0xFFFFFFF0u);
        clock.Advance(0x20);
        EXPECT_EQ(GetTickCount(), 0x10u);
    }
    EXPECT_EQ(&CurrentClockSource(), before);
}

} // namespace
