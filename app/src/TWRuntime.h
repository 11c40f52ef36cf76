#pragma once

#include <QString>
#include <QVersionNumber>

#include <compare>
#include <optional>

// A simulator runtime as people know it, read from the last piece of a
// runtime identifier ("iOS-17-2", "watchOS-10-0", "xrOS-1-0"): its platform
// and its version number.
class TWRuntime {
public:
    // In the order the device list shows them.
    enum class Platform { iOS, watchOS, tvOS, visionOS, Other };

    // piece: the identifier's last "."-separated piece; absent when the device names no runtime.
    static TWRuntime fromIdentifierPiece(const std::optional<QString>& piece);

    Platform platform() const { return m_platform; }
    const QVersionNumber& version() const { return m_version; }
    // An iOS runtime by its version alone ("9.3"), another platform with its name
    // ("watchOS 10.0", "visionOS 1.0"); an unknown one as its piece with dots for
    // dashes; "Unknown" (localised) without a runtime.
    QString text() const;

    // The list order: by platform, then the newer version first; unknown pieces by their text, newer first.
    std::weak_ordering operator<=>(const TWRuntime& other) const;
    bool operator==(const TWRuntime& other) const { return (*this <=> other) == 0; }

private:
    Platform m_platform = Platform::Other;
    QVersionNumber m_version;
    // The piece with dots for dashes, for a platform not known here.
    QString m_piece;
    bool m_known = false;
};
