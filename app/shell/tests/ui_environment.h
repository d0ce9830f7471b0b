// The widget tests' shared environment: one offscreen QApplication, RunUntil, ProcessPendingEvents.
#pragma once

#include "mfc/tests/ui_environment.h"
