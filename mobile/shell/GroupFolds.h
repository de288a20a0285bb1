#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

namespace mobile {

// Which groups are folded in the phone lists, kept in "group-folds.json" in the
// application-support folder as a JSON array of keys in the order they were folded. Written
// through the settings writer (owner-only, atomic); a failure is logged and the next change
// tries again.
class GroupFolds final : public QObject {
    Q_OBJECT

public:
    static GroupFolds &shared();
    explicit GroupFolds(QObject *parent = nullptr) : QObject(parent) { }

    // Reads the file; an unreadable or malformed file leaves nothing folded.
    void load();
    bool isClosed(const QString &key) const { return _keys.contains(key); }
    void set(const QString &key, bool closed);
    const QStringList &keys() const { return _keys; }

    // "<support folder>/group-folds.json"
    static QString file();
    // Where failures are reported (the debug print by default).
    static void setLog(std::function<void(const QString &)> log);

Q_SIGNALS:
    void changed();

private:
    QStringList _keys;
};

} // namespace mobile
