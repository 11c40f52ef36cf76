/*
 * Keeps the one workspace the whole process uses, a PlatformWorkspace until setShared installs
 * another; null brings a PlatformWorkspace back.
 */
#include "Workspace.h"

#include "PlatformWorkspace.h"

namespace {

std::shared_ptr<Workspace>& installed()
{
    static std::shared_ptr<Workspace> workspace = std::make_shared<PlatformWorkspace>();
    return workspace;
}

}

Workspace& Workspace::shared()
{
    return *installed();
}

void Workspace::setShared(std::shared_ptr<Workspace> workspace)
{
    installed() = workspace ? std::move(workspace) : std::make_shared<PlatformWorkspace>();
}
