#pragma once

#include <QObject>
#include <QStringList>

namespace mobile {

// Files shared into the app: the waiting paths of received copies, and their removal once
// handled. Received copies live in the app's own drop folder; forget() deletes only what lies
// inside it, never a user's own file or folder that a path may name.
class PhoneDrops final : public QObject {
    Q_OBJECT

public:
    static PhoneDrops &shared();
    explicit PhoneDrops(QObject *parent = nullptr) : QObject(parent) { }

    // "<temporary folder>/drops": where received copies are put.
    static QString dropRoot();
    // For tests: another drop folder ("" restores the default).
    static void setDropRoot(const QString &folder);

    void receive(const QStringList &paths);
    bool hasWaiting() const { return !_waiting.isEmpty(); }
    QStringList takeIncoming();
    // Deletes the received copies: a copy's own folder when it is a folder directly inside the
    // drop root, else the copy; paths outside the drop root (or the root itself) are left alone.
    // Failures are ignored. Answers how many were deleted.
    int forget(const QStringList &paths);
    // Whether a path is a received copy (inside the drop root, after resolving links and "..").
    static bool isDropCopy(const QString &path);

Q_SIGNALS:
    void changed();

private:
    QStringList _waiting;
};

} // namespace mobile
