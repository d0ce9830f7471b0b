// Screenshots of windows in known states, compared with golden images kept beside the test.
//
//   ExpectScreenshot(frame.GetWidget(), "main_window");
//
// The golden is <test folder>/goldens/main_window.png. The widget is drawn offscreen on the
// pinned platform (the Fusion style and palette, the dialog font, 96 DPI; the widget tests'
// environment pins them) and compared pixel by pixel: a pixel differs when a colour channel
// is off by more than a little, and the images match while at most a few pixels in a
// thousand differ (anti-aliasing). On a mismatch the actual image and a diff (differing
// pixels in red over a faded copy) are written under the build's Testing/screenshots folder
// and the test fails. UPDATE_GOLDENS=1 writes the goldens instead.
#pragma once

#include "testing/checkout_paths.h"

#include <string>

class QImage;
class QWidget;

// The widget as the harness draws it.
QImage GrabScreenshot(QWidget* widget);
// Compares (or with UPDATE_GOLDENS=1 writes) `<goldens>/<name>.png`; failures are reported to
// GoogleTest and written under `output`.
void CompareScreenshot(QWidget* widget, const std::string& name, const std::string& goldens,
                       const std::string& output);

#if defined(VELTRIM_TEST_FOLDER)
inline void ExpectScreenshot(QWidget* widget, const std::string& name) {
    CompareScreenshot(widget, name, CheckoutPath(VELTRIM_TEST_FOLDER "/goldens"),
                      TestOutputFolder() + "/screenshots");
}
#endif
