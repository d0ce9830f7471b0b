// Every dialog template the program registers (its own, Engine's and the framework's) builds
// offscreen without duplicate ids, overlapping controls or text that does not fit.
#include "ui_environment.h"

#include "mfc/resources.h"
#include "shell/shell_module.h"
#include "testing/ui/template_lint.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(TemplateLint, EveryRegisteredTemplateFits) {
    const auto chain = AfxResourceSearchOrder();
    ASSERT_NE(std::find(chain.begin(), chain.end(), &VeltrimResources()), chain.end())
        << "the program's resources are not on the chain";
    for (const std::string& problem : LintRegisteredDialogTemplates())
        ADD_FAILURE() << problem;
}

} // namespace
