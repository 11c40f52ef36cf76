/*
 * Supplies the platform's implementation behind the shared Workspace interface.
 */
#include "Workspace.h"

#include "PlatformWorkspace.h"

std::shared_ptr<Workspace> Workspace::makeDefault()
{
    return std::make_shared<PlatformWorkspace>();
}
