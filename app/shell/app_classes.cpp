/*
 * Holds process-wide registries of creatable classes, class-name tables, service slots, table
 * checks and substitute classes for lookup by name. Readers get const references to the live
 * lists, so later additions show through a reference already held but may move its elements.
 * Nothing here locks, so additions must not overlap other access from another thread.
 */
#include "mfc/precompiled.h"

#include "shell/app_classes.h"

#include "mfc/object.h"

#include <algorithm>
#include <map>

namespace {

// Function-local statics are built on first use, so a registration made during another file's
// static initialisation still finds its list constructed.
std::vector<const CRuntimeClass*>& Named() {
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}

std::vector<ClassNameTable>& Tables() {
    static std::vector<ClassNameTable> tables;
    return tables;
}

std::vector<ServiceSlot>& Slots() {
    static std::vector<ServiceSlot> seams;
    return seams;
}

std::vector<TableCheck>& Checks() {
    static std::vector<TableCheck> checks;
    return checks;
}

std::map<std::string, const CRuntimeClass*>& StandIns() {
    static std::map<std::string, const CRuntimeClass*> standIns;
    return standIns;
}

} // namespace

// Skips nulls and repeated pointers: naming A, B, A keeps A, B.
void NameCreatableClasses(std::initializer_list<const CRuntimeClass*> classes) {
    for (const CRuntimeClass* named : classes)
        if (named && std::find(Named().begin(), Named().end(), named) == Named().end())
            Named().push_back(named);
}

const std::vector<const CRuntimeClass*>& NamedCreatableClasses() {
    return Named();
}

void AddClassNameTable(const std::string& table, std::vector<std::string> names) {
    for (ClassNameTable& existing : Tables())
        if (existing.table == table) {
            // Replaces the list instead of merging: {X, Y} and then {Z} leaves only Z.
            existing.names = std::move(names);
            return;
        }
    Tables().push_back({table, std::move(names)});
}

const std::vector<ClassNameTable>& ClassNameTables() {
    return Tables();
}

void AddServiceSlots(std::vector<ServiceSlot> added) {
    for (ServiceSlot& slot : added) {
        // Must run before the move, as the lambda reads slot.name. The last slot of a name wins,
        // in the first one's position.
        auto same = std::find_if(Slots().begin(), Slots().end(),
                                 [&](const ServiceSlot& existing) { return existing.name == slot.name; });
        if (same != Slots().end())
            *same = std::move(slot);
        else
            Slots().push_back(std::move(slot));
    }
}

const std::vector<ServiceSlot>& ServiceSlots() {
    return Slots();
}

void AddTableCheck(TableCheck check) {
    auto same = std::find_if(Checks().begin(), Checks().end(),
                             [&](const TableCheck& existing) { return existing.name == check.name; });
    if (same != Checks().end())
        *same = std::move(check);
    else
        Checks().push_back(std::move(check));
}

const std::vector<TableCheck>& TableChecks() {
    return Checks();
}

const CRuntimeClass* ClassByName(const char* name) {
    // A null cannot become the map's std::string key.
    if (!name) return nullptr;
    auto standIn = StandIns().find(name);
    return standIn != StandIns().end() ? standIn->second : CRuntimeClass::FromName(name);
}

// A null standIn removes the override, so ClassByName falls back to FromName.
void SetClassStandIn(const std::string& name, const CRuntimeClass* standIn) {
    if (standIn)
        StandIns()[name] = standIn;
    else
        StandIns().erase(name);
}
