#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Finds one section's bytes in a Mach-O executable: a thin image (32- or
// 64-bit, either byte order as its magic says) or a universal file (32- or
// 64-bit fat header, big-endian) holding thin images.
//
// The bytes are untrusted: every offset, size and count is checked against
// the file before it is used, counts are bounded, and nothing is followed
// outside the file, so hostile input answers Malformed instead of crashing.
class MachOReader {
public:
    enum class Status {
        // The section is there; bytes holds its contents.
        Found,
        // A well-formed Mach-O file without that section.
        NoSection,
        // Not a Mach-O file, or one whose headers do not fit the file.
        Malformed,
        // No file at the path (sectionInFile).
        Missing,
    };

    struct Section {
        Status status = Status::Malformed;
        QByteArray bytes;
    };

    // Only the headers, the load commands and the section itself are read,
    // so an executable may be of any size; load commands and the section are
    // bounded on their own.
    static constexpr uint32_t kMaximumCommandsSize = 16 * 1024 * 1024;
    static constexpr uint64_t kMaximumSectionSize = 16 * 1024 * 1024;
    // Images of a universal file and load commands of an image that are looked at, at most.
    static constexpr uint32_t kMaximumArchitectures = 64;
    static constexpr uint32_t kMaximumLoadCommands = 65536;

    // The section of that segment ("__TEXT", "__entitlements"); in a universal
    // file the first image that has it answers.
    static Section sectionInData(const QByteArray& data, const QByteArray& segmentName, const QByteArray& sectionName);
    // The same for a regular file opened through the guarded open, reading
    // only the parts it needs; Missing when nothing is at the path, Malformed for an unreadable or special file.
    static Section sectionInFile(const QString& path, const QByteArray& segmentName, const QByteArray& sectionName);

    // Exactly length bytes from offset of a file of the given size; absent when they are not all there.
    using PartReader = std::function<std::optional<QByteArray>(uint64_t offset, uint64_t length)>;
    // The same through read, which is asked for each part in turn: for a caller that learns
    // which parts of a file the search takes.
    static Section sectionInParts(uint64_t size, const PartReader& read, const QByteArray& segmentName,
                                  const QByteArray& sectionName);
};
