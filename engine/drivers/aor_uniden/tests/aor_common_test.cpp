#include "drivers/aor_uniden/aor_common.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Whatever a driver does to the receive line stays in its half of the line buffers: the
// command line behind it holds a raw command's text, which the command's retries send again.
TEST(AorReceiveLine, NothingDoneToTheLineReachesTheCommandLine) {
    struct Case {
        const char* what;
        void (*act)(device* dev);
    } cases[] = {
        {"the line read as text", [](device* dev) { aor_receive_line(dev); }},
        {"a line ended at its last position",
         [](device* dev) {
             dev->receive_index = AOR_RECEIVE_LINE_SIZE - 1;
             aor_line_terminate(dev, 0);
         }},
        {"a prompt ended one past its last position",
         [](device* dev) {
             dev->receive_index = AOR_RECEIVE_LINE_SIZE - 1;
             aor_line_terminate(dev, 1);
         }},
        {"an index past the line",
         [](device* dev) {
             dev->receive_index = 700;
             aor_line_store(dev, 'X');
             aor_line_terminate(dev, 1);
         }},
        {"an overlong line",
         [](device* dev) {
             for (int i = 0; i < 600; ++i) {
                 aor_line_store(dev, 'Y');
                 aor_line_advance(dev);
             }
             aor_line_terminate(dev, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device dev;
        std::memset(&dev, 0, sizeof dev);
        std::memset(dev.line_buffers, 'Z', AOR_RECEIVE_LINE_SIZE);
        std::strcpy(aor_command_line(&dev), "MD\r");
        c.act(&dev);
        EXPECT_STREQ(aor_command_line(&dev), "MD\r");
        EXPECT_EQ(aor_receive_line(&dev)[AOR_RECEIVE_LINE_SIZE - 1], 0) << "the line always ends in its half";
    }
}

} // namespace
