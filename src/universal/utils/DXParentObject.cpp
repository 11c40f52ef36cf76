/*
 * Keeps a list of weakly held children and calls them back. Adding and removing both find the
 * child through indexForChild, so a child already in the list never gets a second entry. Both
 * notifications walk a copy of the list and pass holders to callIfRegistered, which looks in the
 * live list again before the callback runs.
 */
#include "DXParentObject.h"

#include "DXChildObject.h"
#include "Formatter.h"
#include "TypeName.h"

#include <typeinfo>

quint64 DXParentObject::indexForChild(const std::weak_ptr<DXChildObject>& child) const
{
    for (qsizetype i = 0; i < m_dxDependencies.size(); ++i) {
        if (m_dxDependencies.at(i).holdsChild(child))
            return static_cast<quint64>(i);
    }
    return NotFound;
}

void DXParentObject::addDependency(const DXDependencyHolder& holder)
{
    const quint64 index = indexForChild(holder.weakChild());
    // Assigning in place keeps the child's turn in the call order: with A, B and C registered,
    // attaching B again with a new tag leaves it second.
    if (index == NotFound)
        m_dxDependencies.append(holder);
    else
        m_dxDependencies[static_cast<qsizetype>(index)] = holder;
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

void DXParentObject::detach(const std::weak_ptr<DXChildObject>& child)
{
    const quint64 index = indexForChild(child);
    if (index != NotFound)
        m_dxDependencies.removeAt(static_cast<qsizetype>(index));
}

void DXParentObject::notify()
{
    // A copy: callbacks may change the list while it is walked.
    const QList<DXDependencyHolder> holders = m_dxDependencies;
    // The tag comes from the copy, so a child that is attached again with another tag during the
    // walk still gets its old tag this time.
    for (const DXDependencyHolder& holder : holders)
        callIfRegistered(holder, holder.info());
}

void DXParentObject::notifyForString(const QString& string)
{
    const DXDependencyInfo info = DXDependencyInfo::dxDependencyInfoWithString(string);
    const QList<DXDependencyHolder> holders = m_dxDependencies;
    for (const DXDependencyHolder& holder : holders) {
        // A holder without info and one whose info has no text both end up as nullopt, so a single
        // test lets both through.
        const std::optional<QString> tag = holder.info() ? holder.info()->stringInfo() : std::nullopt;
        if (!tag || QString::compare(*tag, string, Qt::CaseInsensitive) == 0)
            callIfRegistered(holder, info);
    }
}

void DXParentObject::callIfRegistered(const DXDependencyHolder& holder, const std::optional<DXDependencyInfo>& info)
{
    // The shared pointer keeps the child alive until its callback returns, even if the callback
    // gives up the last other owner.
    const std::shared_ptr<DXChildObject> child = holder.child();
    if (child && indexForChild(child) != NotFound)
        child->notifyCallBack(*this, info);
}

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
    // Because the class has virtual methods, typeid of *this names the derived class, except while
    // this class's own constructor or destructor runs.
    return TypeName::of(typeid(*this));
}
