#pragma once

#include "DXDependencyHolder.h"
#include "DXDependencyInfo.h"

#include <QList>
#include <QString>

#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

class DXChildObject;

// The notifying side of dependency tracking, meant as a base class. It keeps
// its dependent children in registration order, at most one registration per
// child, each with an optional tag, and calls them back: all of them, or
// those whose text tag matches a text.
//
// Children are held weakly and compared by identity (DXDependencyHolder::
// holdsChild). A destroyed child's registration stays in the list and is
// skipped. A callback may attach and detach children, itself included: a
// notification walks the list as it was when it began and calls only those
// children that are still registered when their turn comes. A notification
// that reaches a parent while it is notifying (two parents forwarding to each
// other) is dropped with a warning. The parent must outlive its own
// notification; it is meant for one thread at a time.
class DXParentObject {
public:
    // What indexForChild answers for a child that is not registered.
    static constexpr quint64 NotFound = std::numeric_limits<qint64>::max();

    DXParentObject() = default;
    virtual ~DXParentObject() = default;
    DXParentObject(const DXParentObject&) = delete;
    DXParentObject& operator=(const DXParentObject&) = delete;

    const QList<DXDependencyHolder>& dxDependencies() const { return m_dxDependencies; }

    // The position of the first registration of that child, alive or destroyed, or NotFound.
    quint64 indexForChild(const std::weak_ptr<DXChildObject>& child) const;
    // Replaces the registration of the same child in place, or appends.
    void addDependency(const DXDependencyHolder& holder);
    void attach(const std::shared_ptr<DXChildObject>& child);
    void attach(const std::shared_ptr<DXChildObject>& child, const QString& string);
    void attach(const std::shared_ptr<DXChildObject>& child, qint32 integer);
    // Removes the child's registration; nothing happens for a child that has none.
    void detach(const std::weak_ptr<DXChildObject>& child);

    // Calls every child with its own registration tag.
    void notify();
    // Calls the children without a text tag (untagged or integer-tagged) and
    // those whose text equals the given one ignoring case, each with a new
    // text tag holding the given text.
    void notifyForString(const QString& string);

    // "Dep For 0x…(Name) 2\n" followed by "Dep00 …\n" with each holder's describe.
    QString describeDependencies() const;
    // The parent's state in a line, for derived classes to tell; empty here.
    virtual QString parentCurrentDescription() const;
    // The name describeDependencies prints: the dynamic class name as written
    // in source, unless a derived class answers another.
    virtual QString className() const;

private:
    void callIfRegistered(const DXDependencyHolder& holder, const std::optional<DXDependencyInfo>& info);
    // False, with a warning, when a notification of this parent is under way.
    bool beginNotifying();
    // Whether a living child has a registration, without walking the list.
    bool isRegistered(const std::shared_ptr<DXChildObject>& child) const;
    void remember(const DXDependencyHolder& holder);
    void forget(const DXDependencyHolder& holder);

    QList<DXDependencyHolder> m_dxDependencies;
    // Every registration's child by its address at registration: a living
    // child is registered when one of those at its address has its owner.
    std::unordered_multimap<const DXChildObject*, std::weak_ptr<DXChildObject>> m_registered;
    bool m_notifying = false;
};
