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
};

// The class name of any polymorphic object, demangled and without namespaces.
std::string ClassNameOf(const std::type_info& type);
