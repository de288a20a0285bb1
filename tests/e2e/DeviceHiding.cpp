#include "tests/e2e/DeviceHiding.h"

#include "app/sensitive/service/HideSensitive.h"
#include "data/DevicePrefs.h"
#include "terminal/TermFrame.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QRegularExpression>

#include <cstdlib>
#include <stdexcept>

using nlohmann::json;
using testing_support::spinUntil;

namespace qv::e2e {

namespace {

constexpr int kShellWaitMs = 20'000;

QString quoted(const std::string &part)
{
    QString text = QString::fromStdString(part);
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

struct DeviceHiding::Shell {
    explicit Shell(vault::AppData &data) : hide(data, {}) { }

    // What the view paints, row by row: covered cells never carry their text.
    QString painted() const
    {
        QString out;
        for (const auto &[row, runs] : session.renderer().rowRuns()) {
            for (const auto &run : runs)
                for (const auto &cell : run.cells) out += cell.text;
            out += QLatin1Char('\n');
        }
        return out;
    }

    sensitive::HideSensitive hide;
    terminal::TerminalSession session{QStringLiteral("Local Terminal")};
    int marks = 0;
};

DeviceHiding::DeviceHiding(vault::AppData &data)
{
    setenv("SHELL", "/usr/bin/bash", 1);
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &prefs) { prefs.hidePersonal = true; });
    _shell = std::make_unique<Shell>(data);
    terminal::TerminalSession &session = _shell->session;
    session.openLocal();
    _shell->hide.registerSession(session, nullptr);
    _shell->hide.setOn(session, true);
    const bool ready = spinUntil([&] { return session.state() == terminal::SessionState::connected; }, kShellWaitMs) &&
        spinUntil(
                           [&] {
                               return session.screenRows()
                                   .join(QLatin1Char('\n'))
                                   .contains(QRegularExpression(QStringLiteral("[$#] *$"),
                                                                QRegularExpression::MultilineOption));
                           },
                           kShellWaitMs);
    if (!ready) throw std::runtime_error("the local shell did not start");
}

DeviceHiding::~DeviceHiding() { _shell->session.dispose(); }

void DeviceHiding::print(const std::vector<std::string> &parts)
{
    QString format, arguments;
    for (const std::string &part : parts) {
        format += QStringLiteral("%s");
        arguments += QLatin1Char(' ') + quoted(part);
    }
    const QString mark = QStringLiteral("MARK%1").arg(++_shell->marks);
    terminal::TerminalSession &session = _shell->session;
    session.writeText(QStringLiteral("printf '%1\\n'%2; echo %3-$((6*7))\r").arg(format, arguments, mark));
    if (!spinUntil([&] { return session.screenRows().join(QLatin1Char('\n')).contains(mark + QStringLiteral("-42")); },
                   kShellWaitMs))
        throw std::runtime_error("the shell did not print the line");
}

json DeviceHiding::teach(const std::string &value, bool hide, const std::string &kind, const std::string &before)
{
    terminal::TerminalSession &session = _shell->session;
    const QString wanted = QString::fromStdString(value);
    const QString ahead = QString::fromStdString(before);
    // The line printed last that holds the value (or, covered, the text ahead of it), and where
    // the value starts.
    const QStringList rows = session.screenRows();
    int row = -1, col = -1;
    for (int i = int(rows.size()) - 1; i >= 0 && row < 0; --i) {
        if (rows[i].contains(QLatin1String("printf"))) continue;
        if (const int at = int(rows[i].indexOf(wanted)); at >= 0) {
            row = i;
            col = at;
        } else if (const int start = ahead.isEmpty() ? -1 : int(rows[i].indexOf(ahead)); start >= 0) {
            row = i;
            col = start + int(ahead.size());
        }
    }
    if (row < 0) throw std::runtime_error("the value is not on the screen");
    std::vector<sensitive::RuleView> offered;
    if (hide) {
        session.core().selectStart(session.id(), uint16_t(col), uint16_t(row), false, 0);
        session.core().selectUpdate(session.id(), uint16_t(col + wanted.size() - 1), uint16_t(row), true);
        offered = _shell->hide.suggestions(session, true, std::nullopt);
    } else {
        offered = _shell->hide.suggestions(session, false, std::make_pair(col, row));
    }
    json out = {{"offered", json::array()}};
    for (const auto &rule : offered) out["offered"].push_back(rule.kind.toStdString());
    for (const auto &rule : offered) {
        if (rule.kind.toStdString() != kind) continue;
        out["rule"] = rule.rule.toStdString();
        out["kind"] = kind;
        out["hides"] = rule.hides;
        out["added"] = _shell->hide.addRule(rule.rule);
        break;
    }
    if (hide) _shell->hide.clearSelection(session);
    if (!out.contains("rule")) throw std::runtime_error("no rule of kind \"" + kind + "\" was offered: " + out.dump());
    return out;
}

json DeviceHiding::shows(const json &expected)
{
    const auto matches = [&] {
        const QString painted = _shell->painted();
        for (const auto &[value, plain] : expected.items())
            if (painted.contains(QString::fromStdString(value)) != plain.get<bool>()) return false;
        return true;
    };
    spinUntil(matches, kShellWaitMs);
    json out = json::object();
    const QString painted = _shell->painted();
    for (const auto &[value, plain] : expected.items()) out[value] = painted.contains(QString::fromStdString(value));
    return out;
}

} // namespace qv::e2e
