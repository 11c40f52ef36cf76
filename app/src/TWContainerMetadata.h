#pragma once

#include <QString>

#include <optional>

// The simulator's own record of whom a container belongs to: the property list
// ".com.apple.mobile_container_manager.metadata.plist" in the container
// directory, whose "MCMMetadataIdentifier" is the owning bundle identifier (or,
// for an app-group container, the group identifier).
class TWContainerMetadata {
public:
    // The owner named by the container's metadata. Absent when there is no
    // metadata file; also absent, with a log line, when the file cannot be read
    // or names no owner.
    static std::optional<QString> identifierOfContainer(const QString& containerDirectory);
};
