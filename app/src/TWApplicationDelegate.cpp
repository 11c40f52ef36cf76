/*
 * Stores the delegate as a plain pointer in a dynamic property of the application object, which
 * does not own it.
 */
#include "TWApplicationDelegate.h"

#include <QCoreApplication>
#include <QVariant>

namespace {

const char* const kDelegateProperty = "TWApplicationDelegate";

}

TWApplicationDelegate::~TWApplicationDelegate()
{
    // A delegate that was replaced must not clear its successor's entry.
    if (applicationDelegate() == this)
        QCoreApplication::instance()->setProperty(kDelegateProperty, QVariant());
}

void TWApplicationDelegate::installOnApplication()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->setProperty(kDelegateProperty, QVariant::fromValue(static_cast<void*>(this)));
}

TWApplicationDelegate* TWApplicationDelegate::applicationDelegate()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    // An unset property gives an invalid QVariant, which reads back as a null pointer.
    return static_cast<TWApplicationDelegate*>(application->property(kDelegateProperty).value<void*>());
}
