// The classes the app folders let others create by name (tab panes, model views, document
// templates' frames, documents and views). Each folder's install step names its own here; the
// reference keeps the class's object file in the program, which a lookup by name alone would not.
#pragma once

#include <initializer_list>
#include <vector>

struct CRuntimeClass;

// Adds classes to the list; a class already there stays once.
void NameCreatableClasses(std::initializer_list<const CRuntimeClass*> classes);
// Every class named so far, in the order the folders named them.
const std::vector<const CRuntimeClass*>& NamedCreatableClasses();
