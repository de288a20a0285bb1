#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace channels {
class BinaryMessenger;
}

namespace host {

// Serves "quorvane/crash": collection on or off ("setEnabled") and "take", which hands the app
// the reports of our own crash handler and removes them. A report that cannot be read (no
// permission, not UTF-8 text) is moved aside into "unreadable" instead of being deleted unseen.
class CrashBridge final : public QObject {
    Q_OBJECT
public:
    // `folder` is the report folder ("crash_native" in the application-support folder).
    explicit CrashBridge(QString folder, QObject *parent = nullptr);

    void setUp(channels::BinaryMessenger *messenger);
    static QString defaultFolder();

    void setEnabled(bool on);
    bool enabled() const;
    QStringList take();

private:
    void removeFolder() const;

    QString _folder;
};

} // namespace host
