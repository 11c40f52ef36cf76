// tarnwick-inventory: runs one inventory refresh the way the application does
// (on the "Worker" thread, announced by kNotifyOrganizerListChanged) and
// prints the result.
#include "Formatter.h"
#include "InventoryDelegate.h"
#include "InventoryPrinter.h"
#include "NotificationCenter.h"
#include "TWNotifications.h"
#include "TWSimulatorDevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kExitUnreadable = 2;

void write(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the current user's simulator devices with their applications, data containers and the app-data\n"
        "packages in Downloads, as the Tarnwick window shows them.\n"
        "Exit status: 0 when the devices directory was read, 2 when it cannot be read."));
    parser.addHelpOption();
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print the inventory as JSON."));
    parser.addOption(jsonOption);
    parser.process(application);

    InventoryDelegate delegate;
    delegate.setupWorkerThread();
    if (TWSimulatorDevice::requiresAccessAuthorization()) {
        write(stderr, Formatter::format("tarnwick-inventory: cannot read the simulator devices directory %@\n",
                                        TWSimulatorDevice::basePath())
                          .toUtf8());
        return kExitUnreadable;
    }
    delegate.createOrganizer();

    const bool asJson = parser.isSet(jsonOption);
    NotificationCenter::defaultCenter()->addObserver(&application, kNotifyOrganizerListChanged, [&](const QVariant&) {
        const auto devices = delegate.organizer()->devices();
        const TWSimulatorOrganizer::DeviceList list = devices ? *devices : TWSimulatorOrganizer::DeviceList();
        const QString basePath = TWSimulatorDevice::basePath();
        write(stdout, asJson ? InventoryPrinter::json(basePath, list) : InventoryPrinter::text(basePath, list).toUtf8());
        QCoreApplication::exit(0);
    });
    delegate.organizer()->refreshAll();
    return application.exec();
}
