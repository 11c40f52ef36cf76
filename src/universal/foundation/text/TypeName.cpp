/*
 * Turns a type_info into readable text through the ABI demangler where the toolchain has one, else
 * gives the raw name.
 */
#include "TypeName.h"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

QString TypeName::of(const std::type_info& type)
{
#if __has_include(<cxxabi.h>)
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled)
        return QString::fromUtf8(demangled.get());
#endif
    return QString::fromUtf8(type.name());
}
