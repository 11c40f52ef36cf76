/*
 * Registers a lambda on the default centre that increments the count.
 */
#include "NotificationCounter.h"

#include "NotificationCenter.h"

NotificationCounter::NotificationCounter(const QString& name)
{
    NotificationCenter::defaultCenter()->addObserver(&m_context, name, [this](const QVariant&) { ++count; });
}
