#pragma once

#include "RemoteDownload.h"
#include "RemoteDownloadDelegate.h"
#include "RequestLimits.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// The application's two conversations with the maker's web server, and the
// delegate of both requests:
//
// - the version check at the end of start-up posts the version data
//   (infoDictionary) to /tarnwick/check_version.php and, when the JSON reply
//   says "compared": 1, offers the download page in an alert;
// - the bug report zips the whole log into "bugreport.zip" in the writable
//   directory, posts it with the version data to /tarnwick/bugreport_save.php
//   and opens the page of the new report that the reply numbers.
//
// While an upload is in flight (remoteBugReport) a new bug report does not
// start; one asked for while the version check (remoteVersion) runs starts at
// once. Both are said in the log. A failed request clears its marker, so one
// lost check never blocks the reports of the rest of the run; a failed upload
// is told to the user. Both requests keep the limits given at creation, and
// the reply's texts are cut to size before an alert or a URL carries them
// (VersionCheckReply). Everything runs on the main thread; alerts go through
// AlertPresenter and pages open through Workspace.
class RemoteReporting : public RemoteDownloadDelegate, public std::enable_shared_from_this<RemoteReporting> {
public:
    // Shared, because the requests hold their delegate weakly.
    static std::shared_ptr<RemoteReporting> create(const RequestLimits& limits = {});

    // The anonymous installation identifier (kInstallID), made and stored on first need.
    static QString installID();
    // "version", "osversion" and "install_id", fresh each call.
    static QVariantMap infoDictionary();

    // Starts the version check; returns at once.
    void checkVersion();
    // Makes the archive and starts the upload, unless a request is in flight.
    void bugReport();

    const RemoteDownload* remoteVersion() const { return m_remoteVersion.get(); }
    const RemoteDownload* remoteBugReport() const { return m_remoteBugReport.get(); }

    void downloadFailed(RemoteDownload* download) override;
    void downloadArraySuccessful(RemoteDownload* download, const QVariantList& array) override;
    void downloadStringSuccessful(RemoteDownload* download, const std::optional<QString>& string) override;

private:
    explicit RemoteReporting(const RequestLimits& limits);

    void versionCheckDidFinish(const std::optional<QString>& string);
    void bugReportDidFinish(const std::optional<QString>& string);

    RequestLimits m_limits;
    std::unique_ptr<RemoteDownload> m_remoteVersion;
    std::unique_ptr<RemoteDownload> m_remoteBugReport;
};
