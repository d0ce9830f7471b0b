#include <gtest/gtest.h>

#include "radio/DeviceFrame.h"

TEST(DeviceFrame, StartsWithoutRigsOrMarks) {
    CDeviceFrame frame;
    EXPECT_EQ(frame.m_pRig, nullptr);
    EXPECT_EQ(frame.m_pRig2, nullptr);
    EXPECT_EQ(frame.m_stallTick, 0u);
    EXPECT_EQ(frame.m_busy, 0);
}
