// The lock-out map editor's map: one bit per step of the range after an 8-byte head, open
// steps where no map is stored, nothing for a range without steps.
#include "mfc/tests/ui_environment.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/ui/lock_map_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<Range> MakeRange(uint32_t low, uint32_t high, uint32_t step) {
    auto range = std::make_unique<Range>();
    range->parm.low_limit = low;
    range->parm.high_limit = high;
    range->parm.step = step;
    range->parm.frequency = low;
    return range;
}

TEST(LockMapEdit, MapRoundTripsOneBitPerStep) {
    auto owned = MakeRange(145000000, 145125000, 12500); // 10 steps
    Range& range = *owned;
    std::vector<bool> locked = CLockMapEdit::ReadMap(range);
    ASSERT_EQ(locked.size(), 10u);
    EXPECT_EQ(std::count(locked.begin(), locked.end(), true), 0) << "no map: every step open";

    locked[0] = locked[3] = locked[9] = true;
    ASSERT_TRUE(CLockMapEdit::WriteMap(range, locked));
    EXPECT_EQ(CLockMapEdit::ReadMap(range), locked);
    const Blob* blob = scan_fetch_blob(&range, range_lockout_layout::kKind, 0, 0);
    ASSERT_NE(blob, nullptr);
    ASSERT_GE(blob->Size(), 10u);
    EXPECT_EQ(blob->Data()[8], 0x09);
    EXPECT_EQ(blob->Data()[9], 0x02);

    locked.assign(10, false);
    ASSERT_TRUE(CLockMapEdit::WriteMap(range, locked));
    EXPECT_EQ(CLockMapEdit::ReadMap(range), locked) << "clearing a step clears its bit";
}

TEST(LockMapEdit, RangesWithoutStepsHaveNoMap) {
    for (const auto& range : {MakeRange(145000000, 145100000, 0), MakeRange(145100000, 145000000, 12500)}) {
        EXPECT_TRUE(CLockMapEdit::ReadMap(*range).empty());
        EXPECT_FALSE(CLockMapEdit::WriteMap(*range, {}));
    }
    auto range = MakeRange(145000000, 145125000, 12500);
    EXPECT_FALSE(CLockMapEdit::WriteMap(*range, std::vector<bool>(3, true)))
        << "a wrong step count is refused";
}

} // namespace
