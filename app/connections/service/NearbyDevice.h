#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace channels {
class BinaryMessenger;
}

namespace connections {

// One SSH or SFTP service a machine on the local network announced. Everything in it came from
// the network: names are cleaned and cut before they are kept.
struct NearbyDevice {
    QString name;
    QString host;
    int port = 22;
    QStringList types; // "ssh" and/or "sftp"

    static constexpr int kMaxText = 255;

    // One element of the host's scan answer, or none when it is not a well-formed entry.
    static std::optional<NearbyDevice> fromMap(const QVariant &value);
    bool operator==(const NearbyDevice &) const = default;
};

// Untrusted text as the interface shows it: control characters become blanks, invisible and
// format characters go, the ends are trimmed.
QString withoutHidden(const QString &text);

// One scan of the local network through the host's "quorvane/nearby" channel.
class Nearby final {
public:
    static constexpr double kScanSeconds = 4.0;
    using Scanner = std::function<QCoro::Task<std::vector<NearbyDevice>>()>;

    // The messenger to the host; set once by the composition root.
    static void setMessenger(channels::BinaryMessenger *messenger);
    // Sorted by name without regard to case. A host without the method or a platform error
    // gives an empty list.
    static QCoro::Task<std::vector<NearbyDevice>> scan();
    // The scan the nearby dialog and sheet run: scan() unless tests put in their own.
    static Scanner &scanner();
    // The devices of one raw answer, checked and sorted.
    static std::vector<NearbyDevice> devicesOf(const QVariant &answer);
};

} // namespace connections
