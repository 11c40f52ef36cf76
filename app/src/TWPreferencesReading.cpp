/*
 * Reads an application's preferences file into one of three states: read, missing, or unreadable
 * with a reason. The checks run from cheap to costly: the folder, the kind of entry, the size, the
 * bytes, then the parsing. The first that fails decides the result, and refusalOf explains a
 * failed parse.
 */
#include "TWPreferencesReading.h"

#include "TWDataFolders.h"

#include "ByteCount.h"
#include "DXLCLLogFile.h"
#include "FileManager.h"
#include "PropertyListBinaryGuard.h"
#include "PropertyListReader.h"
#include "PropertyListXmlGuard.h"
#include "RegularFile.h"

TWPreferencesReading::TWPreferencesReading(State state, QString path, QVariant value, QString reason)
    : m_state(state)
    , m_path(std::move(path))
    , m_value(std::move(value))
    , m_reason(std::move(reason))
{
}

TWPreferencesReading TWPreferencesReading::read(const QString& containerDirectory, const QString& appIdentifier)
{
    const QString path = TWDataFolders::preferencesFile(containerDirectory, appIdentifier);
    // Each refusal goes through here, so it is logged with the same reason the result carries; a
    // missing file is not logged.
    const auto unreadable = [&path](const QString& reason) {
        DXLogWarn("The preferences %@ could not be read: %@", path, reason);
        return TWPreferencesReading(State::Unreadable, path, {}, reason);
    };
    if (!TWDataFolders::isDirectoryWithin(containerDirectory, QStringLiteral("Library/Preferences")))
        return TWPreferencesReading(State::Missing, path, {}, {});
    // The kind is checked before opening, so a link or a special file is refused without being
    // opened.
    switch (FileManager::typeOfItem(path)) {
    case FileManager::EntryType::Missing:
        return TWPreferencesReading(State::Missing, path, {}, {});
    case FileManager::EntryType::RegularFile:
        break;
    case FileManager::EntryType::SymbolicLink:
        return unreadable(tr("it is a symbolic link"));
    default:
        return unreadable(tr("it is not a regular file"));
    }
    const RegularFile file(path);
    if (!file.isOpen())
        return unreadable(tr("it cannot be opened"));
    // Checked before readAll, so an oversized file is never loaded; one of exactly the maximum
    // size still passes.
    if (file.size() > PropertyListReader::kMaximumFileSize)
        return unreadable(tr("it is larger than %1").arg(ByteCount::format(uint64_t(PropertyListReader::kMaximumFileSize))));
    const std::optional<QByteArray> data = file.readAll();
    if (!data)
        return unreadable(tr("it changed while it was read"));
    std::optional<QVariant> value = PropertyListReader::readData(*data);
    if (!value)
        return unreadable(refusalOf(*data));
    return TWPreferencesReading(State::Read, path, std::move(*value), {});
}

// Called only after the reader returned no value: it runs the guard for the data's format again to
// learn which limit, if any, was the cause.
QString TWPreferencesReading::refusalOf(const QByteArray& data)
{
    if (data.isEmpty())
        return tr("it is empty");
    // The leading bytes choose the guard and also the wording of the last message.
    const bool binary = data.startsWith("bplist00");
    bool tooDeep = false;
    bool tooLarge = false;
    if (binary) {
        const PropertyListBinaryGuard::Verdict verdict = PropertyListBinaryGuard::check(data);
        tooDeep = verdict == PropertyListBinaryGuard::Verdict::TooDeep;
        tooLarge = verdict == PropertyListBinaryGuard::Verdict::TooLarge;
    } else {
        const PropertyListXmlGuard::Verdict verdict = PropertyListXmlGuard::check(data);
        tooDeep = verdict == PropertyListXmlGuard::Verdict::TooDeep;
        tooLarge = verdict == PropertyListXmlGuard::Verdict::TooLarge;
    }
    if (tooDeep)
        return tr("it is nested more than %1 levels deep").arg(PropertyListReader::kMaximumDepth);
    if (tooLarge)
        return tr("it holds more values than can be shown");
    // Neither limit was exceeded, so what remains is data that is not well formed.
    return binary ? tr("it is not a well-formed binary property list") : tr("it is not a well-formed property list");
}
