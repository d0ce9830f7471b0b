// The app folders Tovrin is made of, in the order it installs them. A folder missing here is
// missing from the program: its windows are not installed and `--check-classes` says so. The
// whole-program tests install the same list.
#pragma once

#include "shell/Veltrim.h"

#include <vector>

std::vector<AppModule> ProgramModules();
