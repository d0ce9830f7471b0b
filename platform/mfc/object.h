// CObject and runtime classes: a class that declares itself dynamic can be asked IsKindOf, and
// one that declares itself dynamically creatable can be made from its runtime class or from its
// name (document templates and tab panes create frames and views this way).
//
//   class CRadioView : public CFormView {
//       DECLARE_DYNCREATE(CRadioView)
//   ...
//   IMPLEMENT_DYNCREATE(CRadioView, CFormView)          // in the .cpp
//
// DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC give IsKindOf without creation.
#pragma once

#include <cstddef>

#include <string>
#include <vector>

class CObject;

// A place in a list (views of a document, documents of a template), walked with the list's
// GetFirst...Position and GetNext... calls; null past the end.
struct PositionTag;
using POSITION = PositionTag*;
// A list's position for the element at `index`, and back (never null for an element).
inline POSITION PositionAt(std::size_t index) {
    return reinterpret_cast<POSITION>(index + 1);
}
inline std::size_t IndexOf(POSITION position) {
    return reinterpret_cast<std::size_t>(position) - 1;
}

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)(); // null when the class is not dynamically creatable
    const CRuntimeClass* m_pBaseClass;

    // Registers the class under its name, so FromName finds it.
    CRuntimeClass(const char* name, int size, CObject* (*create)(), const CRuntimeClass* base);
    ~CRuntimeClass();
    CRuntimeClass(const CRuntimeClass&) = delete;
    CRuntimeClass& operator=(const CRuntimeClass&) = delete;

    // A new object of the class, or null when it cannot be created dynamically.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    // The registered class of that name (exact, case-sensitive), or null.
    static const CRuntimeClass* FromName(const char* name);
    static CObject* CreateObject(const char* name);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const;
    static const CRuntimeClass* GetThisClass();
    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                                                                          \
public:                                                                                                      \
    static const CRuntimeClass class##class_name;                                                            \
    [[maybe_unused]] static const CRuntimeClass* GetThisClass();                                             \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                        \
    DECLARE_DYNAMIC(class_name)                                                                              \
    [[maybe_unused]] static CObject* CreateObject();

#define VELTRIM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, create)                                  \
    const CRuntimeClass class_name::class##class_name(#class_name, int(sizeof(class_name)), create,          \
                                                      base_class_name::GetThisClass());                      \
    const CRuntimeClass* class_name::GetThisClass() {                                                        \
        return &class_name::class##class_name;                                                               \
    }                                                                                                        \
    const CRuntimeClass* class_name::GetRuntimeClass() const {                                               \
        return &class_name::class##class_name;                                                               \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                       \
    VELTRIM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                     \
    CObject* class_name::CreateObject() {                                                                    \
        return new class_name;                                                                               \
    }                                                                                                        \
    VELTRIM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, &class_name::CreateObject)

// Checked downcast: null when the object is not of that class.
template <class T> T* DYNAMIC_DOWNCAST_T(CObject* object) {
    return object && object->IsKindOf(RUNTIME_CLASS(T)) ? static_cast<T*>(object) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object) DYNAMIC_DOWNCAST_T<class_name>(object)
#define STATIC_DOWNCAST(class_name, object) static_cast<class_name*>(object)
