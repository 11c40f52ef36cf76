#pragma once

#include <memory>

class QueuedCallThread;
class TWDeviceAccess;
class TWSimulatorOrganizer;

// What the application's root object holds for the whole run, as the rest of
// the program reaches it through TWAppGlobal: the worker thread, the one
// organizer and the run's access grant. The desktop application's delegate and the headless inventory
// tool each implement it.
//
// The running QCoreApplication carries the installed delegate as its dynamic
// property "TWApplicationDelegate" (a pointer); TWAppGlobal reads that property
// on every call. A delegate removes itself from the application when it is
// destroyed.
class TWApplicationDelegate {
public:
    virtual ~TWApplicationDelegate();

    // The thread named "Worker" that runs the scans; null before it was set up.
    virtual QueuedCallThread* worker() const = 0;
    // The organizer; null until start-up created it.
    virtual std::shared_ptr<TWSimulatorOrganizer> organizer() const = 0;
    // The run's grant to read the devices directory.
    virtual TWDeviceAccess* deviceAccess() const = 0;

    // Makes this the delegate of the running application, in place of any other.
    void installOnApplication();
    // The delegate of the running application; null when there is no application or no delegate.
    static TWApplicationDelegate* applicationDelegate();

protected:
    TWApplicationDelegate() = default;
    TWApplicationDelegate(const TWApplicationDelegate&) = delete;
    TWApplicationDelegate& operator=(const TWApplicationDelegate&) = delete;
};
