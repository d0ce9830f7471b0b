// No command of the interference analyzer is silent, on any sample radio, with its radio up, its cable
// pulled and never opened.
#include "silence_walk.h"

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentInterferenceAnalyzer : public SilenceWalk {};

TEST_F(SilentInterferenceAnalyzer, EveryCommandActsOrSaysWhy) {
    WalkToolWindow("interference analyzer", ID_INTERFERENCE_ANALYZER);
}

} // namespace
