/*
 * Keeps a list of weakly held children and calls them back when the parent notifies.
 * m_dxDependencies holds the registrations in calling order, and m_registered indexes them by
 * child address so that membership is checked without a walk; addDependency() and detach() change
 * both together. A notification walks a copy of the list and checks each child against the index
 * just before calling it. m_notifying bars a second notification of the same parent until the
 * first ends.
 */
#include "DXParentObject.h"

#include "DXChildObject.h"
#include "DXLCLLogFile.h"
#include "Formatter.h"
#include "TypeName.h"

#include <typeinfo>

namespace {

// Compares control blocks, so it still works once the child is destroyed and lock() gives null.
bool sameOwner(const std::weak_ptr<DXChildObject>& a, const std::weak_ptr<DXChildObject>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

// Clears the parent's notifying mark however its notification ends.
class NotifyingMark {
public:
    explicit NotifyingMark(bool& mark)
        : m_mark(mark)
    {
        m_mark = true;
    }
    ~NotifyingMark() { m_mark = false; }
    NotifyingMark(const NotifyingMark&) = delete;
    NotifyingMark& operator=(const NotifyingMark&) = delete;

private:
    bool& m_mark;
};

}

quint64 DXParentObject::indexForChild(const std::weak_ptr<DXChildObject>& child) const
{
    // A living child is registered at its own address: comparing that first
    // spares the owner comparison for every other holder.
    const std::shared_ptr<DXChildObject> alive = child.lock();
    for (qsizetype i = 0; i < m_dxDependencies.size(); ++i) {
        const DXDependencyHolder& holder = m_dxDependencies.at(i);
        if ((!alive || holder.address() == alive.get()) && holder.holdsChild(child))
            return static_cast<quint64>(i);
    }
    return NotFound;
}

void DXParentObject::addDependency(const DXDependencyHolder& holder)
{
    // A new living child, the common case, is appended without a walk.
    const std::shared_ptr<DXChildObject> child = holder.child();
    // A child already registered keeps its place in the list and gets the new tag, so it is not
    // called twice.
    const quint64 index = child && !isRegistered(child) ? NotFound : indexForChild(holder.weakChild());
    if (index == NotFound) {
        m_dxDependencies.append(holder);
    } else {
        // Must run before the overwrite, since it finds the index entry by the old holder's
        // address and owner.
        forget(m_dxDependencies.at(static_cast<qsizetype>(index)));
        m_dxDependencies[static_cast<qsizetype>(index)] = holder;
    }
    remember(holder);
}

void DXParentObject::attach(const std::shared_ptr<DXChildObject>& child)
{
    addDependency(DXDependencyHolder::dependencyHolderForChild(child));
}

void DXParentObject::attach(const std::shared_ptr<DXChildObject>& child, const QString& string)
{
    addDependency(DXDependencyHolder::dependencyHolderForChild(child, string));
}

void DXParentObject::attach(const std::shared_ptr<DXChildObject>& child, qint32 integer)
{
    addDependency(DXDependencyHolder::dependencyHolderForChild(child, integer));
}

// Takes a weak pointer so that a destroyed child can be removed too; that case needs the walk,
// while a living unregistered child is turned away by the index.
void DXParentObject::detach(const std::weak_ptr<DXChildObject>& child)
{
    const std::shared_ptr<DXChildObject> alive = child.lock();
    if (alive && !isRegistered(alive))
        return;
    const quint64 index = indexForChild(child);
    if (index == NotFound)
        return;
    forget(m_dxDependencies.at(static_cast<qsizetype>(index)));
    m_dxDependencies.removeAt(static_cast<qsizetype>(index));
}

void DXParentObject::notify()
{
    if (!beginNotifying())
        return;
    const NotifyingMark mark(m_notifying);
    // A copy: callbacks may change the list while it is walked.
    const QList<DXDependencyHolder> holders = m_dxDependencies;
    for (const DXDependencyHolder& holder : holders)
        callIfRegistered(holder, holder.info());
}

// Children without a text tag, integer tags included, hear every string. For "reload", children
// tagged 7 or "RELOAD" are called and one tagged "save" is not. Those called receive the
// notification's tag in place of their own.
void DXParentObject::notifyForString(const QString& string)
{
    if (!beginNotifying())
        return;
    const NotifyingMark mark(m_notifying);
    const DXDependencyInfo info = DXDependencyInfo::dxDependencyInfoWithString(string);
    const QList<DXDependencyHolder> holders = m_dxDependencies;
    for (const DXDependencyHolder& holder : holders) {
        const std::optional<QString> tag = holder.info() ? holder.info()->stringInfo() : std::nullopt;
        if (!tag || QString::compare(*tag, string, Qt::CaseInsensitive) == 0)
            callIfRegistered(holder, info);
    }
}

// The shared pointer keeps the child alive through its callback. A child detached earlier in the
// same walk is skipped, and one newly attached is not in the copy, so it waits for the next
// notification.
void DXParentObject::callIfRegistered(const DXDependencyHolder& holder, const std::optional<DXDependencyInfo>& info)
{
    const std::shared_ptr<DXChildObject> child = holder.child();
    if (child && isRegistered(child))
        child->notifyCallBack(*this, info);
}

// Only tests the flag; the caller sets it through NotifyingMark. A nested notification is dropped
// with a warning, not queued.
bool DXParentObject::beginNotifying()
{
    if (!m_notifying)
        return true;
    DXLogWarn("Notification of %@ %p dropped: it is already notifying", className(),
              reinterpret_cast<quintptr>(this));
    return false;
}

// One address can have several entries, because a new child may be created where a destroyed one
// lay; the owner tells them apart.
bool DXParentObject::isRegistered(const std::shared_ptr<DXChildObject>& child) const
{
    const auto [first, last] = m_registered.equal_range(child.get());
    for (auto entry = first; entry != last; ++entry) {
        if (sameOwner(entry->second, child))
            return true;
    }
    return false;
}

void DXParentObject::remember(const DXDependencyHolder& holder)
{
    m_registered.emplace(holder.address(), holder.weakChild());
}

// Removes a single entry and returns at once, as erasing invalidates the iterator. The address
// serves only as a key, so the child may already be destroyed.
void DXParentObject::forget(const DXDependencyHolder& holder)
{
    const auto [first, last] = m_registered.equal_range(holder.address());
    for (auto entry = first; entry != last; ++entry) {
        if (sameOwner(entry->second, holder.weakChild())) {
            m_registered.erase(entry);
            return;
        }
    }
}

// Destroyed children that were not detached are still listed and counted, with "0x0" as their
// address.
QString DXParentObject::describeDependencies() const
{
    QString text = Formatter::format("Dep For %p(%@) %lu\n", reinterpret_cast<quintptr>(this), className(),
                                     static_cast<quint64>(m_dxDependencies.size()));
    for (qsizetype i = 0; i < m_dxDependencies.size(); ++i)
        text += Formatter::format("Dep%02d %@\n", i, m_dxDependencies.at(i).describe());
    return text;
}

QString DXParentObject::parentCurrentDescription() const
{
    return {};
}

QString DXParentObject::className() const
{
    return TypeName::of(typeid(*this));
}
