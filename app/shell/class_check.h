// `tovrin --check-classes`: every class the program's tables name must be in the program, so a
// window that only its own tests link cannot go missing unnoticed. The names of classes that
// later subsystems build sit in one "not built yet" table (class_check.cpp), which shrinks as
// they land.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class CVeltrimApp;

// The faults, one line each: a name in a table that no class of the program answers and that is
// not in the "not built yet" table; a window kind whose template no module makes, or that a
// module makes but the template order leaves out; a template whose frame, document or view is
// not found by its name; a pane menu registered under a class no table names; a seam left
// empty; a fault a folder's own table check finds; an entry of the "not built yet" table that
// the program has now (remove it from the table). Run after the modules are installed.
std::vector<std::string> ClassCheckFaults();
// Installs `app`'s modules, prints the faults and answers the process's exit code (0: none).
// Makes its own (offscreen when no display is set) GUI application when there is none.
int RunClassCheck(CVeltrimApp& app, int argc, char** argv, std::ostream& out);
