/*
 * Keeps a sorted list beside the hash, so that a prefix query is a binary search and a short walk.
 */
#include "TWDownloadPackages.h"

#include "TWPackageNameRule.h"

#include "TWSimulatorDataContainer.h"

#include <algorithm>

TWDownloadPackages::TWDownloadPackages(std::initializer_list<std::pair<QString, PackageList>> lists)
{
    for (const auto& [identifier, packages] : lists)
        insert(identifier, packages);
    indexByName();
}

void TWDownloadPackages::indexByName()
{
    // Starting from empty lets this run again after a change without listing a package twice.
    m_byName.clear();
    for (const PackageList& packages : *this)
        m_byName.insert(m_byName.end(), packages.begin(), packages.end());
    // The order must be the one the binary search in packagesNamedFrom compares by.
    std::sort(m_byName.begin(), m_byName.end(),
              [](const auto& a, const auto& b) { return a->containerUID() < b->containerUID(); });
}

TWDownloadPackages::PackageList TWDownloadPackages::packagesNamedFrom(const QString& prefix) const
{
    // Names that begin with the prefix (the package rule) follow each other from the first name not less than it.
    auto from = std::lower_bound(m_byName.begin(), m_byName.end(), prefix,
                                 [](const auto& package, const QString& text) { return package->containerUID() < text; });
    PackageList named;
    // With the names a.x, b.x, b.y and c.x, the prefix "b." starts at b.x and stops at c.x.
    for (; from != m_byName.end() && TWPackageNameRule::packageBelongsTo((*from)->containerUID(), prefix); ++from)
        named.push_back(*from);
    return named;
}
