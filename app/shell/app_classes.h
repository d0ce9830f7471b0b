// Classes by name. The app folders let one another's windows create classes by their run-time
// names (tab panes, model views, document templates' frames, documents and views): each folder's
// install step names the classes it offers, which keeps their object files in the program, and
// adds the class-name tables it owns, so that `tovrin --check-classes` sees every name.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct CRuntimeClass;

// Adds classes to the offered list; a class already there stays once.
void NameCreatableClasses(std::initializer_list<const CRuntimeClass*> classes);
// Every class offered so far, in the order the folders named them.
const std::vector<const CRuntimeClass*>& NamedCreatableClasses();

// One of the program's tables of class names, and the names it holds.
struct ClassNameTable {
    std::string table;
    std::vector<std::string> names;
};
// Adds (or, under the same table name, replaces) a table of class names.
void AddClassNameTable(const std::string& table, std::vector<std::string> names);
const std::vector<ClassNameTable>& ClassNameTables();

// A seam the program relies on: a hook, a service slot or a pane's role that one folder calls and
// another fills (or implements) as it installs. The class check reports every one whose `filled`
// answers false, so a seam that only a test fills never passes.
struct ServiceSlot {
    std::string name; // as the code names it
    std::string kind; // what the caller does with it
    std::function<bool()> filled;
};
// Adds seams to the check's table (one under a name already there replaces it). The folder that
// calls through a seam adds it, so a missing filler is seen even when its folder never installed.
void AddServiceSlots(std::vector<ServiceSlot> added);
const std::vector<ServiceSlot>& ServiceSlots();

// A table of a folder's own that the class check reads as well (the panels' control roles): its
// faults, one line each, asked after every module installed.
struct TableCheck {
    std::string name;
    std::function<std::vector<std::string>()> faults;
};
// Adds a check (one under a name already there replaces it).
void AddTableCheck(TableCheck check);
const std::vector<TableCheck>& TableChecks();

// The class of that name for the windows that make or recognise panes by name: a test's stand-in
// when one is set for the name, else the program's class; null when neither exists.
const CRuntimeClass* ClassByName(const char* name);
// Tests only: `standIn` answers for `name` (null removes it). A test double keeps a run-time name
// of its own, so it never takes the place of the real class in the program's registry.
void SetClassStandIn(const std::string& name, const CRuntimeClass* standIn);
