/*
 * Checks that type names are readable and include their namespace.
 */
#include "TypeName.h"

#include <gtest/gtest.h>

#include <memory>

namespace outer {

// The virtual destructor makes typeid on a reference report the object's dynamic type, here
// Derived.
class Base {
public:
    virtual ~Base() = default;
};

class Derived : public Base {
};

}

TEST(TypeName, ReadsAsWrittenInSourceAndFollowsTheDynamicType)
{
    EXPECT_EQ(TypeName::of(typeid(outer::Base)), QStringLiteral("outer::Base"));
    const std::unique_ptr<outer::Base> object = std::make_unique<outer::Derived>();
    const outer::Base& base = *object;
    EXPECT_EQ(TypeName::of(typeid(base)), QStringLiteral("outer::Derived"));
    EXPECT_EQ(TypeName::of(typeid(int)), QStringLiteral("int"));
}
