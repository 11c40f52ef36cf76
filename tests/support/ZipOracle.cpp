/*
 * Hands the archive path to a short Python script in a child process, which checks the archive and
 * prints its entries as one JSON array, then turns that array into Entry values. Contents travel
 * as base64 because a JSON string cannot carry arbitrary bytes.
 */
#include "ZipOracle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

QList<ZipOracle::Entry> ZipOracle::entries(const QString& archivePath)
{
    // testzip gives None when each checksum matches, so a damaged entry trips the assert and the
    // script exits nonzero before printing.
    const QString script = QStringLiteral(
        "import base64, json, sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1]) as z:\n"
        "    assert z.testzip() is None\n"
        "    print(json.dumps([{'name': i.filename, 'date': list(i.date_time), 'method': i.compress_type,\n"
        "                       'content': base64.b64encode(z.read(i)).decode()} for i in z.infolist()]))\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, archivePath});
    const bool finished = python.waitForFinished(30000);
    EXPECT_TRUE(finished) << "python3 did not finish reading " << archivePath.toStdString();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The EXPECT lines record a failure but do not return, so this check keeps incomplete output
    // from being parsed.
    if (!finished || python.exitCode() != 0)
        return {};

    QList<Entry> found;
    const QJsonArray listed = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    for (const QJsonValue& value : listed) {
        const QJsonObject object = value.toObject();
        Entry entry;
        entry.name = object.value(QStringLiteral("name")).toString();
        for (const QJsonValue& part : object.value(QStringLiteral("date")).toArray())
            entry.dateTime << part.toInt();
        entry.method = object.value(QStringLiteral("method")).toInt();
        entry.content = QByteArray::fromBase64(object.value(QStringLiteral("content")).toString().toLatin1());
        found << entry;
    }
    return found;
}
