#include "shell/app_classes.h"

#include <algorithm>

namespace {

std::vector<const CRuntimeClass*>& Named() {
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}

} // namespace

void NameCreatableClasses(std::initializer_list<const CRuntimeClass*> classes) {
    for (const CRuntimeClass* named : classes)
        if (named && std::find(Named().begin(), Named().end(), named) == Named().end())
            Named().push_back(named);
}

const std::vector<const CRuntimeClass*>& NamedCreatableClasses() {
    return Named();
}
