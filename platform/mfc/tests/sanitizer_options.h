// What the sanitizers are told about Qt in every widget test program (one definition per
// program: include it once, through ui_environment.h or directly).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
// Qt's offscreen platform plugin never frees the screen and cursor it makes when the
// application starts. Full stacks let the suppression name exactly that start-up and nothing
// else.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}
#endif
