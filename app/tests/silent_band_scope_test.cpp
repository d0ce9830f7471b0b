// No command of the band scope is silent, on any sample radio, with its radio up, its cable
// pulled and never opened.
#include "silence_walk.h"

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentBandScope : public SilenceWalk {};

TEST_F(SilentBandScope, EveryCommandActsOrSaysWhy) {
    WalkToolWindow("band scope", ID_BAND_SCOPE);
}

} // namespace
