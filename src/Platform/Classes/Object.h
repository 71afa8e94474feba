#pragma once
// Root of the suite's class hierarchies, as the class library's TObject: a
// virtual destructor and the class name that messages and traces print
// ("TKivIpc.Call: Locked").

#include <string>
#include <typeinfo>

class TObject {
public:
    virtual ~TObject() = default;
    // The dynamic class name without namespaces ("TKivIpc").
    virtual std::string ClassName() const;

    // Runs while the object is still whole, before the destructor chain: the
    // place for work that must call overridden operations (a component frees
    // what it owns here). Free() calls it; a plain delete does not, so classes
    // that rely on it also finish that work in their destructor.
    virtual void BeforeDestruction() {}

    // The class library's Free: BeforeDestruction, then delete. nullptr is
    // ignored. Only for objects created with new.
    static void Free(TObject* object) {
        if (!object)
            return;
        object->BeforeDestruction();
        delete object;
    }
};

// Frees the object and clears the pointer first, so that code reached from the
// destructor sees nullptr.
template <class T>
void FreeAndNil(T*& object) {
    T* doomed = object;
    object = nullptr;
    TObject::Free(doomed);
}

// The class name of any polymorphic object, demangled and without namespaces.
std::string ClassNameOf(const std::type_info& type);
