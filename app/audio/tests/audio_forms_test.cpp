// The recorder tab's form, the rack's bar and the player's form pass the template lint.
#include "../../shell/tests/ui_environment.h"

#include "audio/audio_player.h"
#include "audio/audio_rack.h"
#include "audio/audio_view.h"

#include "mfc/dialog_template.h"
#include "testing/ui/template_lint.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioFormsTest, TheRecorderFormAndTheRackBarPassTheLint) {
    for (const std::string& problem : LintDialogTemplate(AudioViewFormTemplate()))
        ADD_FAILURE() << "28497: " << problem;
    for (const std::string& problem : LintDialogTemplate(AudioRackTemplate()))
        ADD_FAILURE() << "27460: " << problem;
    for (const std::string& problem : LintDialogTemplate(AudioPlayerFormTemplate()))
        ADD_FAILURE() << "28508: " << problem;
}

} // namespace
