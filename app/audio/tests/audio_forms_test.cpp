// The recorder tab's form and the rack's bar pass the template lint.
#include "../../shell/tests/ui_environment.h"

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
}

} // namespace
