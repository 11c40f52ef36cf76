#include "TWAppGlobal.h"

#include "TWAppContext.h"
#include "TWSimulatorOrganizer.h"

#include "Bundle.h"
#include "DXLCLLogFile.h"
#include "FileManager.h"
#include "PanelPresenter.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

namespace {

// One form of the marker snippet and how the save panel offers it.
struct SnippetExport {
    QString message;
    QString fileType;
    QString resource;
};

// A snippet is a page of source; anything larger is not one.
constexpr qint64 kMaximumSnippetSize = 64 * 1024;

// The snippet resource's bytes when they are UTF-8 text.
std::optional<QByteArray> readSnippet(const QString& resource)
{
    const std::optional<QString> path = Bundle::mainBundle()->pathForResource(resource, QString());
    if (!path)
        return std::nullopt;
    const std::optional<QByteArray> bytes = FileManager::contentsOfRegularFile(*path, kMaximumSnippetSize);
    if (!bytes)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = utf8(*bytes);
    if (utf8.hasError())
        return std::nullopt;
    return bytes;
}

void saveSnippet(const SnippetExport& snippet)
{
    SavePanelOptions options;
    options.message = snippet.message;
    options.allowedFileTypes = {snippet.fileType};
    options.nameFieldStringValue = QStringLiteral("dxneedle");
    const std::optional<QString> target = PanelPresenter::shared()->runSavePanel(options);
    if (!target)
        return;
    // An unreadable resource ends the save before the target is opened, so a file already there
    // stays as it was.
    const std::optional<QByteArray> text = readSnippet(snippet.resource);
    if (!text)
        return;
    DXLogInfo("saved %@", QUrl::fromLocalFile(*target).toString(QUrl::FullyEncoded));
    // Written beside the target and renamed over it, so an existing file is
    // replaced whole or not at all.
    QSaveFile file(*target);
    // The tests run left to right, so commit is reached after a complete write. If open or write
    // fails, the QSaveFile goes away uncommitted and the target keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(*text) != text->size() || !file.commit())
        DXLogError("could not write %@: %@", *target, file.errorString());
}

}

QueuedCallThread* TWAppGlobal::worker()
{
    const TWAppContext* context = TWAppContext::current();
    return context ? context->worker() : nullptr;
}

std::shared_ptr<TWSimulatorOrganizer> TWAppGlobal::organizer()
{
    const TWAppContext* context = TWAppContext::current();
    return context ? context->organizer() : nullptr;
}

std::shared_ptr<QVariantMap> TWAppGlobal::settings()
{
    return nullptr;
}

void TWAppGlobal::saveSwiftFile()
{
    saveSnippet({QStringLiteral("Choose the location to save the swift file"), QStringLiteral("swift"),
                 QStringLiteral("needle.swifttt")});
}

void TWAppGlobal::saveHeaderFile()
{
    saveSnippet({QStringLiteral("Choose the location to save the header file"), QStringLiteral("h"),
                 QStringLiteral("needle.hhh")});
}
