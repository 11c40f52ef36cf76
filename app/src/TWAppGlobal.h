#pragma once

#include <QVariant>

#include <memory>

class QueuedCallThread;
class TWDeviceAccess;
class TWSimulatorOrganizer;

// Reaches what the application delegate holds from anywhere, without keeping
// a reference to it: every call looks the delegate up on the running
// application object (TWApplicationDelegate) and nothing is cached.
class TWAppGlobal {
public:
    TWAppGlobal() = delete;

    // The delegate's worker thread; null without a delegate or before start-up set it up.
    static QueuedCallThread* worker();
    // The delegate's organizer; null without a delegate or before start-up created it.
    static std::shared_ptr<TWSimulatorOrganizer> organizer();
    // The delegate's access grant; null without a delegate.
    static TWDeviceAccess* deviceAccess();
    // The application keeps no settings store here: always null.
    static std::shared_ptr<QVariantMap> settings();

    // Asks with a save panel where to put the Swift form of the marker snippet
    // (resource "needle.swifttt") and writes it there unchanged; nothing when cancelled.
    static void saveSwiftFile();
    // The same for the Objective-C header form (resource "needle.hhh").
    static void saveHeaderFile();
};
