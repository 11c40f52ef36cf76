/*
 * Binds a child to an optional tag without keeping it alive, and recognises that child later. The
 * three factories differ only in the tag; the constructor captures the address and class name
 * while the child still exists, because neither can be asked of it afterwards. holdsChild and
 * describe then work from these copies and the weak reference.
 */
#include "DXDependencyHolder.h"

#include "DXChildObject.h"
#include "Formatter.h"

#include <utility>

// A null child is accepted: its address is null and its name empty.
DXDependencyHolder::DXDependencyHolder(const std::shared_ptr<DXChildObject>& child,
                                       std::optional<DXDependencyInfo> info)
    : m_info(std::move(info))
    , m_child(child)
    , m_address(child.get())
    , m_debugInfo(child ? child->className() : QString())
{
}

DXDependencyHolder DXDependencyHolder::dependencyHolderForChild(const std::shared_ptr<DXChildObject>& child)
{
    return DXDependencyHolder(child, std::nullopt);
}

DXDependencyHolder DXDependencyHolder::dependencyHolderForChild(const std::shared_ptr<DXChildObject>& child,
                                                                const QString& string)
{
    return DXDependencyHolder(child, DXDependencyInfo::dxDependencyInfoWithString(string));
}

DXDependencyHolder DXDependencyHolder::dependencyHolderForChild(const std::shared_ptr<DXChildObject>& child,
                                                                qint32 integer)
{
    return DXDependencyHolder(child, DXDependencyInfo::dxDependencyInfoWithInt(integer));
}

bool DXDependencyHolder::holdsChild(const std::weak_ptr<DXChildObject>& child) const
{
    // owner_before keeps working after the child is destroyed, where a
    // comparison of addresses could match a new object at the old place.
    const bool sameOwner = !m_child.owner_before(child) && !child.owner_before(m_child);
    if (!sameOwner)
        return false;
    // Once the child is destroyed the owner match alone decides, since there is no live address
    // left to compare.
    const std::shared_ptr<DXChildObject> alive = child.lock();
    return !alive || alive.get() == m_address;
}

QString DXDependencyHolder::describe() const
{
    const std::optional<QString> tag = m_info ? std::optional<QString>(m_info->describe()) : std::nullopt;
    return Formatter::format("%p(%@)%@", reinterpret_cast<quintptr>(child().get()), m_debugInfo, tag);
}
