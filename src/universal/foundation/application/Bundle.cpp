/*
 * Describes the running program as a bundle, with facts fixed at build time and paths worked out
 * from where the executable lies. mainBundle gathers both once, and the lookup methods then read
 * only those stored values, except that pathForResource also checks the disk.
 */
#include "Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString executableDirectory()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Qt knows the program's path only once an application object exists, so before that the link
    // is resolved instead. For /opt/t/bin/app, sections 0 to -2 give /opt/t/bin.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

QString executableName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', -1);
}

QString findResourcePath()
{
    const QString directory = executableDirectory();
    const QString beside = directory + QStringLiteral("/Resources");
    if (QFileInfo(beside).isDir())
        return beside;
    // cleanPath folds any ".." steps in the text alone and does not check that the directory
    // exists.
    return QDir::cleanPath(directory + QStringLiteral("/" TARNWICK_INSTALLED_RESOURCES));
}

}

Bundle::Bundle(QVariantMap infoDictionary, QString resourcePath)
    : m_infoDictionary(std::move(infoDictionary))
    , m_resourcePath(std::move(resourcePath))
{
}

std::shared_ptr<const Bundle> Bundle::mainBundle()
{
    // Built on the first call and kept, so an application object created later does not change the
    // name or the paths.
    static const std::shared_ptr<const Bundle> bundle = std::make_shared<const Bundle>(
        QVariantMap{
            {QStringLiteral("CFBundleName"), QStringLiteral("Tarnwick")},
            {QStringLiteral("CFBundleExecutable"), executableName()},
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral(TARNWICK_BUNDLE_IDENTIFIER)},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(TARNWICK_VERSION)},
            {QStringLiteral("CFBundleVersion"), QStringLiteral(TARNWICK_BUILD_NUMBER)},
        },
        findResourcePath());
    return bundle;
}

QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const
{
    return m_infoDictionary.value(key);
}

std::optional<QString> Bundle::bundleIdentifier() const
{
    const QVariant identifier = m_infoDictionary.value(QStringLiteral("CFBundleIdentifier"));
    // A missing key gives an invalid variant, which fails this test just as a value of another
    // type does.
    if (identifier.typeId() != QMetaType::QString)
        return std::nullopt;
    return identifier.toString();
}

std::optional<QString> Bundle::pathForResource(const QString& name, const QString& type) const
{
    // An empty type adds no dot: "a" with "png" gives a.png, "a" alone stays a.
    const QString path = type.isEmpty() ? m_resourcePath + u'/' + name : m_resourcePath + u'/' + name + u'.' + type;
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}
