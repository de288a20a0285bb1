#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;

namespace host {

// One running program per user: the first start listens on an owner-only local socket; a later
// start hands its links to it and ends. Links arrive one a line, bounded in number and length.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` is the socket's path; `defaultName` is in the user's runtime folder.
    explicit SingleInstance(QString name, QObject *parent = nullptr);
    static QString defaultName();

    // True when this is the first start, which now listens and hands each link it receives
    // to `onLink`. False when another start runs: the links were passed to it.
    bool claim(const QStringList &links, std::function<void(const QString &)> onLink);

private:
    QString _name;
    QLocalServer *_server = nullptr;
};

} // namespace host
