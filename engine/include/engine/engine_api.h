/* What libengine.so exports. Engine's objects are compiled with hidden visibility
 * (CXX_VISIBILITY_PRESET in engine/CMakeLists.txt), so a class or function that Tovrin or any
 * other client calls is exported by ENGINE_API on its declaration, and by nothing else: the
 * linker's version script (engine/engine_exports.map) only hides a few names the toolchain
 * would add. Every public header of engine/include/engine takes the mark from here.
 * Usable from C and C++.
 */
#ifndef ENGINE_ENGINE_API_H
#define ENGINE_ENGINE_API_H

#define ENGINE_API __attribute__((visibility("default")))

#endif
