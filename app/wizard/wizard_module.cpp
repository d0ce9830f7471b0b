// The set-up wizard's install step: its pages and its callers' hooks.
#include "mfc/precompiled.h"

#include "wizard/wizard_module.h"

#include "wizard/wizard.h"

#include "shell/app_classes.h"

// Readies the wizard for use: its resources join the program's chain, the twelve page classes are
// registered by name, and the hooks that start it are set last, once its pages are known.
void InstallWizardWindows() {
    AddWizardResources();
    NameCreatableClasses(
        {RUNTIME_CLASS(CWizardPage0), RUNTIME_CLASS(CWizardPage1), RUNTIME_CLASS(CWizardPage2),
         RUNTIME_CLASS(CWizardPage3), RUNTIME_CLASS(CWizardPage4), RUNTIME_CLASS(CWizardPage5),
         RUNTIME_CLASS(CWizardPage6), RUNTIME_CLASS(CWizardPage7), RUNTIME_CLASS(CWizardPage8),
         RUNTIME_CLASS(CWizardPage9), RUNTIME_CLASS(CWizardPage10), RUNTIME_CLASS(CWizardPage11)});
    InstallWizardHooks();
}
