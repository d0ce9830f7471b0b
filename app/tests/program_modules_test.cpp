// The program's modules as Tovrin installs them: the install steps run at every start of the
// application object (each test program starts it many times), so a second run must leave the
// program as the first left it.
#include "program_modules.h"

#include "audio/audio_module.h"
#include "radio/RadioFrame.h"
#include "radio/radio_module.h"
#include "radio/radio_panes.h"

#include "mfc/resources.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/class_check.h"
#include "shell/resource.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Installed {
    std::size_t classes, tables, seams, resourceModules;
    std::vector<std::string> faults;
};

Installed InstallAll(CVeltrimApp& app) {
    app.InstallModules();
    return {NamedCreatableClasses().size(), ClassNameTables().size(), ServiceSlots().size(),
            AfxResourceSearchOrder().size(), ClassCheckFaults()};
}

TEST(ProgramModules, EachInstallStepLeavesTheProgramAsItWasWhenRunAgain) {
    CVeltrimApp app;
    app.SetModules(ProgramModules());
    const Installed first = InstallAll(app);
    EXPECT_TRUE(first.faults.empty()) << ::testing::PrintToString(first.faults);
    const Installed again = InstallAll(app);
    EXPECT_EQ(again.classes, first.classes);
    EXPECT_EQ(again.tables, first.tables);
    EXPECT_EQ(again.seams, first.seams);
    EXPECT_EQ(again.resourceModules, first.resourceModules) << "every folder adds to the shared resources";
    EXPECT_TRUE(again.faults.empty()) << ::testing::PrintToString(again.faults);
}

// The audio folder with its recorder tab's maker forgotten.
void InstallAudioWithoutTheRecorderTab() {
    InstallAudioWindows();
    TheRadioServices().makeRecorder = nullptr;
}

// The radio folder with a window kind under the radio window's id whose frame does not show a
// recorder's displays (the Help window's).
void InstallRadioWithAFrameWithoutTheRecorderRole() {
    InstallRadioWindows();
    RegisterDocTemplateClass(IDR_RADIO_CONTROL, DocTemplateMaker(ID_HELP_WINDOW));
}

TEST(ProgramModules, TheClassCheckFailsWhileAModuleLeavesASeamEmpty) {
    struct Case {
        const char* module;
        void (*install)();
        std::string fault;
    };
    const Case cases[] = {
        {"audio", &InstallAudioWithoutTheRecorderTab,
         "seam RadioServices::makeRecorder (the Audio Recorder tab): no module fills it"},
        {"radio", &InstallRadioWithAFrameWithoutTheRecorderRole,
         "seam template " + std::to_string(IDR_RADIO_CONTROL) +
             "'s frame as CRecorderDisplay (the recorder's displays in its radio window): no module fills "
             "it"},
    };
    char name[] = "tovrin";
    char* argv[] = {name, nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        CVeltrimApp app;
        std::vector<AppModule> modules = ProgramModules();
        for (AppModule& module : modules)
            if (std::string(module.name) == c.module) module.install = c.install;
        app.SetModules(modules);
        std::ostringstream out;
        EXPECT_EQ(RunClassCheck(app, 1, argv, out), 1);
        EXPECT_NE(out.str().find(c.fault), std::string::npos) << out.str();

        app.SetModules(ProgramModules());
        out.str("");
        EXPECT_EQ(RunClassCheck(app, 1, argv, out), 0) << out.str();
    }
}

} // namespace
