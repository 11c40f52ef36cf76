/*
 * Turns the record of an operation into a small property list and back. Reading accepts a file
 * only when its kind is one of the two known words and it names a container. Writing and reading
 * share the key texts, so changing one makes journals left by an earlier run unreadable.
 */
#include "TWDataJournal.h"

#include "FileTree.h"
#include "Formatter.h"
#include "PropertyListReader.h"
#include "PropertyListWriter.h"
#include "TWPropertyListValue.h"

#include <QVariant>

namespace {

const QString kKindKey = QStringLiteral("Operation");
const QString kContainerKey = QStringLiteral("Container");
const QString kBackupKey = QStringLiteral("Backup");
const QString kStagedKey = QStringLiteral("StagedIdentity");
const QString kLoad = QStringLiteral("load");
const QString kReset = QStringLiteral("reset");

QString journalPath(const QString& stagingFolder)
{
    return Formatter::format("%@/%@", stagingFolder, TWDataJournal::kFileName);
}

}

std::optional<TWDataJournal> TWDataJournal::read(const QString& stagingFolder)
{
    const std::optional<QVariantMap> values = PropertyListReader::readDictionaryFile(journalPath(stagingFolder));
    if (!values)
        return std::nullopt;
    const std::optional<QString> kind = TWPropertyListValue::stringForKey(*values, kKindKey);
    const std::optional<QString> container = TWPropertyListValue::stringForKey(*values, kContainerKey);
    if (!kind || (*kind != kLoad && *kind != kReset) || !container)
        return std::nullopt;
    TWDataJournal journal;
    journal.kind = *kind == kLoad ? Kind::Load : Kind::Reset;
    journal.container = *container;
    journal.backup = TWPropertyListValue::stringForKey(*values, kBackupKey).value_or(QString());
    // A missing backup or staged identity does not spoil the journal: the first reads as an empty
    // text, the second stays absent.
    journal.stagedIdentity = TWPropertyListValue::stringForKey(*values, kStagedKey);
    return journal;
}

bool TWDataJournal::write(const QString& stagingFolder) const
{
    QVariantMap values{{kKindKey, kind == Kind::Load ? kLoad : kReset},
                       {kContainerKey, container},
                       {kBackupKey, backup}};
    // The key is left out until there is an identity, so a reader can tell unfinished contents
    // from finished ones.
    if (stagedIdentity)
        values.insert(kStagedKey, *stagedIdentity);
    QString failure;
    // The folder is synced after the file so that the new directory entry is durable too.
    return PropertyListWriter::writeFile(values, journalPath(stagingFolder), PropertyListWriter::Format::Xml)
        && FileTree::syncPath(stagingFolder, failure);
}
