#include "mfc/precompiled.h"

#include "mfc/object.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Classes register during static initialisation of every library that declares them (and
// unregister when a loaded module goes), so the list lives behind a function-local static.
struct ClassRegistry {
    std::mutex mutex;
    std::vector<const CRuntimeClass*> classes;
};

ClassRegistry& Registry() {
    static ClassRegistry* registry = new ClassRegistry;
    return *registry;
}

} // namespace

CRuntimeClass::CRuntimeClass(const char* name, int size, CObject* (*create)(), const CRuntimeClass* base)
    : m_lpszClassName(name), m_nObjectSize(size), m_pfnCreateObject(create), m_pBaseClass(base) {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.classes.push_back(this);
}

CRuntimeClass::~CRuntimeClass() {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    std::erase(registry.classes, this);
}

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* cls = this; cls; cls = cls->m_pBaseClass)
        if (cls == base) return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
    if (!name) return nullptr;
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // The latest registration wins, so a module loaded later can replace a class by name.
    for (auto it = registry.classes.rbegin(); it != registry.classes.rend(); ++it)
        if (std::strcmp((*it)->m_lpszClassName, name) == 0) return *it;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* name) {
    const CRuntimeClass* cls = FromName(name);
    return cls ? cls->CreateObject() : nullptr;
}

const CRuntimeClass CObject::classCObject("CObject", int(sizeof(CObject)), nullptr, nullptr);

const CRuntimeClass* CObject::GetThisClass() {
    return &classCObject;
}

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

bool CObject::IsKindOf(const CRuntimeClass* cls) const {
    return GetRuntimeClass()->IsDerivedFrom(cls);
}
