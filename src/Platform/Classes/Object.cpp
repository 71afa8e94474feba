#include "Platform/Classes/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

std::string ClassNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
    // Drop template arguments and namespaces: "Platform::TFoo<int>" -> "TFoo".
    if (size_t lt = name.find('<'); lt != std::string::npos)
        name.resize(lt);
    if (size_t colon = name.rfind("::"); colon != std::string::npos)
        name = name.substr(colon + 2);
    return name;
}

std::string TObject::ClassName() const {
    return ClassNameOf(typeid(*this));
}
