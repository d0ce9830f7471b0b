// What the sanitizers are told about Qt in every widget test program (one definition per
// program: include it once, through ui_environment.h or directly).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps the patterns it matched for Qt's font database until the process ends. It
// is built without frame pointers, so the quick unwinder the sanitizer uses on every
// allocation sees only fontconfig's own frame: the library is named. (Unwinding full stacks
// on every allocation instead made a program that talks TLS or decodes a large answer ten
// times slower.)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
