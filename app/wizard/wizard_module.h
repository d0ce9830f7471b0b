// The set-up wizard module: the wizard's pages and the three places that start it (the main
// window's two commands and a radio's first start).
#pragma once

// Adds the pages' forms, names their classes and sets the wizard's starting hooks.
void InstallWizardWindows();
