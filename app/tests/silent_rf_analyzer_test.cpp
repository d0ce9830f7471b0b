// No command of the RF spectrum analyzer is silent, on any sample radio, with its radio up,
// its cable pulled and never opened.
#include "silence_walk.h"

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentSpectrumAnalyzer : public SilenceWalk {};

TEST_F(SilentSpectrumAnalyzer, EveryCommandActsOrSaysWhy) {
    WalkToolWindow("RF spectrum analyzer", ID_SPECTRUM_ANALYZER);
}

} // namespace
