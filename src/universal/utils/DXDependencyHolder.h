#pragma once

#include "DXDependencyInfo.h"

#include <QString>

#include <memory>
#include <optional>

class DXChildObject;

// One registration with a DXParentObject: the child, held weakly, its
// optional tag, and the child's class name taken when it registered.
class DXDependencyHolder {
public:
    static DXDependencyHolder dependencyHolderForChild(const std::shared_ptr<DXChildObject>& child);
    static DXDependencyHolder dependencyHolderForChild(const std::shared_ptr<DXChildObject>& child,
                                                       const QString& string);
    static DXDependencyHolder dependencyHolderForChild(const std::shared_ptr<DXChildObject>& child, qint32 integer);

    const std::optional<DXDependencyInfo>& info() const { return m_info; }
    // The child while it lives; null once it has been destroyed.
    std::shared_ptr<DXChildObject> child() const { return m_child.lock(); }
    // The weak reference itself, which still identifies a destroyed child.
    const std::weak_ptr<DXChildObject>& weakChild() const { return m_child; }
    const QString& debugInfo() const { return m_debugInfo; }
    // The child's address when it registered, to compare with, never to follow.
    const DXChildObject* address() const { return m_address; }

    // Whether this registers that very child, alive or destroyed. Children are
    // told apart by their owning shared_ptr and, while alive, by address, so
    // two children inside one owner (aliasing pointers) stay two.
    bool holdsChild(const std::weak_ptr<DXChildObject>& child) const;

    // "0x5581c0a3e2a0(Probe)[0,reload]": the child's address ("0x0" once it is
    // destroyed), debugInfo, and the tag's describe ("(null)" without a tag).
    QString describe() const;

private:
    DXDependencyHolder(const std::shared_ptr<DXChildObject>& child, std::optional<DXDependencyInfo> info);

    std::optional<DXDependencyInfo> m_info;
    std::weak_ptr<DXChildObject> m_child;
    // Compared only, never followed: the child may be gone.
    const DXChildObject* m_address = nullptr;
    QString m_debugInfo;
};
