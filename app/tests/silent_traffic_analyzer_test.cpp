// No command of the traffic analyzer is silent, on any sample radio, with its radio up, its cable
// pulled and never opened.
#include "silence_walk.h"

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentTrafficAnalyzer : public SilenceWalk {};

TEST_F(SilentTrafficAnalyzer, EveryCommandActsOrSaysWhy) {
    WalkToolWindow("traffic analyzer", ID_TRAFFIC_ANALYZER);
}

} // namespace
