#pragma once

#include <QVariant>

#include <memory>

class QueuedCallThread;
class TWSimulatorOrganizer;

// Class-level views of the running start-up context (TWAppContext::current);
// nothing is cached. The program's own objects are handed their context when
// they are made and never come here.
class TWAppGlobal {
public:
    TWAppGlobal() = delete;

    // The context's worker thread; null without a context or before start-up set it up.
    static QueuedCallThread* worker();
    // The context's organizer; null without a context or before start-up created it.
    static std::shared_ptr<TWSimulatorOrganizer> organizer();
    // The application keeps no settings store here: always null.
    static std::shared_ptr<QVariantMap> settings();

    // Asks with a save panel where to put the Swift form of the marker snippet
    // (resource "needle.swifttt") and writes it there unchanged; nothing when cancelled.
    static void saveSwiftFile();
    // The same for the Objective-C header form (resource "needle.hhh").
    static void saveHeaderFile();
};
