#pragma once

#include <QString>

#include <typeinfo>

// The name of a C++ type as it is written in source ("Outer::Inner"), for
// descriptions and debugging texts. Pass typeid(*this) for the dynamic type.
class TypeName {
public:
    TypeName() = delete;

    // The demangled name; the compiler's own spelling where it cannot be demangled.
    static QString of(const std::type_info& type);
};
