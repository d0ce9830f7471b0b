// No command of the signal data recorder is silent, on any sample radio, with its radio up, its cable
// pulled and never opened.
#include "silence_walk.h"

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentSignalRecorder : public SilenceWalk {};

TEST_F(SilentSignalRecorder, EveryCommandActsOrSaysWhy) {
    WalkToolWindow("signal data recorder", ID_SIGNAL_DATA_RECORDER);
}

} // namespace
