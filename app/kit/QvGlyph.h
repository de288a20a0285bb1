#pragma once

#include <QString>

#include <vector>

namespace kit {

// One of the app's own 41 icons, drawn from "assets/icons/<name>.svg".
class QvGlyph final {
public:
    explicit QvGlyph(QString name) : _name(std::move(name)) { }

    const QString &name() const { return _name; }
    QString asset() const { return QStringLiteral("assets/icons/") + _name + QStringLiteral(".svg"); }
    QString toString() const { return QStringLiteral("QvGlyph(") + _name + QLatin1Char(')'); }
    bool operator==(const QvGlyph &) const = default;

    // The glyphs in their fixed order.
    static const std::vector<QvGlyph> &all();

    static const QvGlyph vault, connections, profile, server, key, commands, tunnel, fingerprint, group, recent, files,
        history, recordings, jobs, quickconnect, search, sync, conflict, general, appearance, terminal, keyboard,
        security, agent, advanced, account, devices, team, feedback, signout, lock, faceid, recoverykit, importitem,
        trash, add, sort, share, assistant, upload, download;

private:
    QString _name;
};

} // namespace kit
