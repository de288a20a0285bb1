#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace host {

// The state of one scan for SSH services nearby: one entry per host and port, the SSH and SFTP
// announcements of a machine merged, names and host names checked before they reach the app.
class NearbyScan final {
public:
    using Completion = std::function<void(const QVariantList &entries)>;
    static constexpr int kMaxServices = 64;
    static constexpr int kMaxEntries = 64;

    // Starts a new scan; one still pending answers at once with what it found.
    quint64 start(Completion done);
    // Ends the scan of that generation; false when it is not the current one or already ended.
    bool finish(quint64 generation);
    void add(const QString &serviceName, const QString &hostName, int port, bool sftp);
    QVariantList results() const;

    bool pending() const { return bool(_pending); }
    quint64 generation() const { return _generation; }
    // Counts a service handed to resolution; false once the scan has resolved its share.
    bool takeService();

    // A host name as the app may use it, or nothing: a trailing dot dropped, 1 to 253 bytes,
    // not starting with "-" or ".", only alphabetic scalars, decimal digits, "-", "." and "_".
    static std::optional<QString> checkedHost(const QString &host);
    // A service name without control, format or separator characters, trimmed, at most 63 bytes
    // cut by whole grapheme clusters.
    static QString cleanedName(const QString &name);

private:
    struct Entry {
        QString name;
        QString host;
        int port = 0;
        QStringList types;
    };
    quint64 _generation = 0;
    std::optional<Completion> _pending;
    QHash<QString, Entry> _found;
    QStringList _order;
    int _services = 0;
};

} // namespace host
