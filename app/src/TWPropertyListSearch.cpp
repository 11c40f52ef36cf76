/*
 * Walks a document depth first, carrying the paths of the containers above the current value, and
 * records each match together with those containers. The find() call starts the walk at the root
 * and returns the filled result. One Search serves one walk, since its stack and its set of
 * expanded paths build up as it goes.
 */
#include "TWPropertyListSearch.h"

#include "TWPropertyListText.h"

namespace {

class Search {
public:
    explicit Search(TWPropertyListSearch::Result& result)
        : m_result(result)
    {
    }

    // Looks at the value and what it holds; the reader bounds the nesting, so the recursion is shallow.
    void visit(const QVariant& value, const QString& key, const QString& path)
    {
        // A container matches by its key alone, not by its item count. A string is searched whole,
        // but data by its summary, so just its size and first bytes.
        if (holdsText(key) || (!TWPropertyListText::isContainer(value) && holdsText(textOf(value))))
            addMatch(path);
        if (!TWPropertyListText::isContainer(value))
            return;
        // Pushed after the value's own test, so a match is not listed as its own ancestor.
        m_ancestors.append(path);
        if (value.typeId() == QMetaType::QVariantMap) {
            const QVariantMap& entries = *static_cast<const QVariantMap*>(value.constData());
            for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
                visit(entry.value(), entry.key(), TWPropertyListText::childPath(path, entry.key()));
        } else {
            const QVariantList& elements = *static_cast<const QVariantList*>(value.constData());
            for (qsizetype index = 0; index < elements.size(); ++index)
                visit(elements[index], QString(), TWPropertyListText::childPath(path, index));
        }
        m_ancestors.removeLast();
    }

private:
    static QString textOf(const QVariant& value)
    {
        return value.typeId() == QMetaType::QString ? value.toString() : TWPropertyListText::summary(value);
    }

    bool holdsText(const QString& text) const { return text.contains(m_result.text, Qt::CaseInsensitive); }

    void addMatch(const QString& path)
    {
        m_result.matched.insert(path);
        m_result.shown.insert(path);
        for (const QString& ancestor : std::as_const(m_ancestors)) {
            if (m_expanded.contains(ancestor))
                continue;
            m_expanded.insert(ancestor);
            m_result.shown.insert(ancestor);
            if (m_result.expand.size() < TWPropertyListSearch::kMaximumExpansions)
                m_result.expand.append(ancestor);
        }
    }

    TWPropertyListSearch::Result& m_result;
    QStringList m_ancestors;
    // Kept apart from shown: a container that matched by its key is already shown, yet must still
    // reach expand when a match lies inside it.
    QSet<QString> m_expanded;
};

}

TWPropertyListSearch::Result TWPropertyListSearch::find(const QVariant& document, const QString& text)
{
    Result result{text, {}, {}, {}};
    // Empty text is contained in any string and would match every value.
    if (text.isEmpty() || !document.isValid())
        return result;
    Search(result).visit(document, QString(), TWPropertyListText::rootPath());
    return result;
}
