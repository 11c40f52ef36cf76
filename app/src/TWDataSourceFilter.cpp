#include "TWDataSourceFilter.h"

#include <algorithm>

TWDataSourceFilter::TWDataSourceFilter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

QString TWDataSourceFilter::searchKey(const QStringList& fields)
{
    return normalized(fields.join(u'\n'));
}

QString TWDataSourceFilter::normalized(const QString& text)
{
    // Most names and identifiers are plain ASCII, for which folding is lowering;
    // the keys of a whole inventory are built on the main thread after each refresh.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar character) { return character.unicode() < 0x80; });
    if (ascii)
        return text.toLower();
    // Compatibility decomposition splits "é" into "e" and a combining accent, which is then dropped.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        switch (character.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            break;
        default:
            folded.append(character);
        }
    }
    return folded.toCaseFolded();
}

void TWDataSourceFilter::setFilterText(const QString& text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    m_words = normalized(text).split(u' ', Qt::SkipEmptyParts);
    invalidateFilter();
}

int TWDataSourceFilter::sourceRow(const QModelIndex& index) const
{
    const QModelIndex source = mapToSource(index);
    return source.isValid() ? source.row() : -1;
}

int TWDataSourceFilter::rowForSourceRow(int row) const
{
    if (!sourceModel() || row < 0)
        return -1;
    const QModelIndex shown = mapFromSource(sourceModel()->index(row, 0));
    return shown.isValid() ? shown.row() : -1;
}

bool TWDataSourceFilter::filterAcceptsRow(int row, const QModelIndex& sourceParent) const
{
    if (m_words.isEmpty())
        return true;
    const QString key = sourceModel()->index(row, 0, sourceParent).data(SearchKeyRole).toString();
    for (const QString& word : m_words) {
        if (!key.contains(word))
            return false;
    }
    return true;
}
