#pragma once

#include "DXDependencyInfo.h"

#include <QString>

#include <optional>

class DXParentObject;

// The role of an object that depends on a DXParentObject and is called back
// when the parent notifies. Parents hold their children weakly, so a child
// lives in a std::shared_ptr that something else owns.
class DXChildObject {
public:
    virtual ~DXChildObject() = default;

    // The notifying parent and the tag: the child's own registration tag for
    // DXParentObject::notify (absent when it registered without one), a new
    // text tag for DXParentObject::notifyForString. The child may attach and
    // detach children of the parent, itself included, from here.
    virtual void notifyCallBack(DXParentObject& parent, const std::optional<DXDependencyInfo>& info) = 0;

    // The name a registration records for debugging texts: the dynamic class
    // name as written in source, unless a derived class answers another.
    virtual QString className() const;

protected:
    DXChildObject() = default;
    DXChildObject(const DXChildObject&) = default;
    DXChildObject& operator=(const DXChildObject&) = default;
};
