// No command of the band occupancy scope is silent, on any sample radio, with its radio up, its cable
// pulled and never opened.
#include "silence_walk.h"

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentOccupancyScope : public SilenceWalk {};

TEST_F(SilentOccupancyScope, EveryCommandActsOrSaysWhy) {
    WalkToolWindow("band occupancy scope", ID_OCCUPANCY_SCOPE);
}

} // namespace
