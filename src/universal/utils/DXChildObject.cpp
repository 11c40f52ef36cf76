/*
 * Names a child by its most derived class, found through typeid on the polymorphic object.
 */
#include "DXChildObject.h"

#include "TypeName.h"

#include <typeinfo>

QString DXChildObject::className() const
{
    return TypeName::of(typeid(*this));
}
