// The class check: a table's name that no class of the program answers is a fault unless it is
// in the "not built yet" table; tests' stand-ins do not count.
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/class_check.h"
#include "shell/tab_view_container.h"

#include "mfc/doc_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool Mentions(const std::vector<std::string>& faults, const std::string& text) {
    return std::any_of(faults.begin(), faults.end(),
                       [&](const std::string& fault) { return fault.find(text) != std::string::npos; });
}

TEST(ClassCheck, ATablesNameMustBeInTheProgramUnlessNotBuiltYet) {
    AddClassNameTable("probe", {"CNoSuchViewAnywhere", "CHelpView"});
    const std::vector<std::string> faults = ClassCheckFaults();
    AddClassNameTable("probe", {});
    EXPECT_TRUE(Mentions(faults, "probe: CNoSuchViewAnywhere is not in the program"));
    EXPECT_FALSE(Mentions(faults, "template 1645")) << "the scanner manager is not built yet";
    EXPECT_FALSE(Mentions(faults, "CHelpView")) << "the shell has it";
    EXPECT_FALSE(Mentions(faults, "template 27040")) << "the Help window's template is the shell's";
    // The editors find the System Builder's view by name; only its folder brings it.
    EXPECT_TRUE(Mentions(faults, "CSystemBuilder is not in the program"));
}

TEST(ClassCheck, ATestsStandInDoesNotPutAClassInTheProgram) {
    AddClassNameTable("probe", {"CNoSuchViewAnywhere"});
    SetClassStandIn("CNoSuchViewAnywhere", ClassByName("CHelpView"));
    ASSERT_NE(ClassByName("CNoSuchViewAnywhere"), nullptr) << "the windows find the stand-in";
    const std::vector<std::string> faults = ClassCheckFaults();
    SetClassStandIn("CNoSuchViewAnywhere", nullptr);
    AddClassNameTable("probe", {});
    EXPECT_TRUE(Mentions(faults, "probe: CNoSuchViewAnywhere is not in the program"));
}

// Window kinds are registered in the order's sequence only, so a maker the order leaves out
// would never be made: the check names it.
TEST(ClassCheck, AWindowKindMadeByAModuleMustBeInTheTemplateOrder) {
    constexpr UINT kUnlisted = 31977;
    RegisterDocTemplateClass(kUnlisted, DocTemplateMaker(ID_HELP_WINDOW));
    const std::vector<std::string> faults = ClassCheckFaults();
    RegisterDocTemplateClass(kUnlisted, {});
    EXPECT_TRUE(Mentions(faults, "template 31977: a module makes this window kind, but kDocTemplateOrder"));
    EXPECT_FALSE(Mentions(faults, "template 27040")) << "the Help window's template is in the order";
}

TEST(ClassCheck, APaneMenuMustGoByAClassATableNames) {
    RegisterPaneMenu("CNoSuchPane", 31978);
    AddClassNameTable("probe", {"CHelpView"});
    RegisterPaneMenu("CHelpView", 31979);
    const std::vector<std::string> faults = ClassCheckFaults();
    RegisterPaneMenu("CNoSuchPane", 0);
    RegisterPaneMenu("CHelpView", 0);
    AddClassNameTable("probe", {});
    EXPECT_TRUE(Mentions(faults, "pane menu 31978: its class CNoSuchPane is in no table of pane classes"));
    EXPECT_FALSE(Mentions(faults, "pane menu 31979"));
}

} // namespace
