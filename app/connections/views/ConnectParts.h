#pragma once

#include "app/connections/service/ConnectTexts.h"
#include "app/kit/AnyIcon.h"
#include "app/sessions/Uses.h"
#include "terminal/ConnectSteps.h"

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QPainter;
class QPlainTextEdit;
class QVariantAnimation;

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
} // namespace app
namespace terminal {
class TerminalSession;
}
namespace vault {
class AppData;
class Host;
} // namespace vault

// What the desktop connect screen and the phone connect view share: how a session's stage and
// error read as a step and a failure, the failure's words, the address line, the server mark, the
// log text, and the route, steps list and log panel they both draw.
namespace connections {

using terminal::ConnectProblem;
using terminal::ConnectStep;

// Opens a help page; the system browser unless replaced (tests record the address instead).
std::function<void(const QUrl &)> &helpOpener();

constexpr int stepCount = 5;

// What the connect screens work with: the vault's hosts, the pane's tab (closing it, whether it
// still holds the pane) and the openers that reconnect and sign in.
using ConnectServices = app::Uses<app::OpenVault, app::SessionTabs, app::Openers>;

struct Failure {
    ConnectProblem problem;
    ConnectStep step;
};

// The step of the session's stage text; find while the text names none.
ConnectStep currentStep(const terminal::TerminalSession &session);
// The failure of a session closed with an error text; none otherwise.
std::optional<Failure> failureOf(const terminal::TerminalSession &session);

struct FailureText {
    QString hint;
    QString title;
};
FailureText connectFailureText(const ConnectTexts &texts, ConnectProblem problem, bool byKey, const QString &place,
                               int port);
// What failed in a refused login, as the core's error names it.
enum class LoginProblem {
    password,   // a password, saved or typed, was refused
    key,        // the key was refused or cannot be used
    noWay,      // the server takes none of the ways the app had to offer
    unanswered, // the server's question for the login was not answered
};
FailureText connectFailureText(const ConnectTexts &texts, ConnectProblem problem, LoginProblem login,
                               const QString &place, int port);

struct FailureExplanation {
    QString helpUrl;
    QString hint;
    QString title;
};
// The failure's help address and words for a session of a host (none for a local terminal),
// `name` being the connection's shown name; none while the session has no failure.
std::optional<FailureExplanation> connectFailureOf(const QString &language, const vault::AppData &data,
                                                   const terminal::TerminalSession &session, const vault::Host *host,
                                                   const QString &name);
// Whether a refused login is about the key of the host's login.
bool connectLoginByKey(const vault::AppData &data, const vault::Host &host, const QString &error);
// What failed in a refused login of the host (none: a session without a saved host).
LoginProblem connectLoginProblem(const vault::AppData &data, const vault::Host *host, const QString &error);
// user@address:port as the screens show it (a serial line's summary; nothing without a host).
QString connectAddressOf(const vault::AppData &data, const vault::Host *host);
// The server's name as shown: the host's title, else the session's label.
QString connectNameOf(const QString &language, const terminal::TerminalSession &session, const vault::Host *host);
kit::AnyIcon::Source serverMarkOf(const vault::Host *host);
// The connection log, one "hh:mm:ss.mmm  text" line an entry, then the error when the log does
// not end with it; server texts without controls.
QString connectLogText(const terminal::TerminalSession &session);
// (index of the failure's step + 0.5) / 5.
double failedAtOf(ConnectStep step);

// The colour roles of the connect views.
struct ConnectColors {
    QColor text, muted, faint, line, accent, good, bad;
    // From the desktop palette.
    static ConnectColors desktop();
    bool operator==(const ConnectColors &) const = default;
};

// The number of steps shown done, published by the connect curtain above a view; none without a
// curtain.
std::optional<int> connectPaceOf(const QWidget *widget);
void setConnectPace(QWidget *curtain, int shown);

// A line from the local device to the server: a light runs along it while connecting, a cross
// marks where a failed connection stopped.
class ConnectRoute final : public QWidget {
    Q_OBJECT

public:
    ConnectRoute(kit::AnyIcon::Source localIcon, kit::AnyIcon::Source serverIcon, ConnectColors colors,
                 std::optional<double> failedAt, int width, int iconSize, QWidget *parent = nullptr);
    void update(kit::AnyIcon::Source serverIcon, ConnectColors colors, std::optional<double> failedAt);
    std::optional<double> failedAt() const { return _failedAt; }
    bool running() const;
    // The light's left edge on a line of width w (off the line before it ever ran).
    static double lightLeft(double w, double t) { return (w + 112) * t - 112; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    kit::AnyIcon::Source _local, _server;
    ConnectColors _colors;
    std::optional<double> _failedAt;
    int _iconSize;
    QVariantAnimation *_run;
    bool _ran = false;
};

// The five steps with a mark each: done, now, failed or later.
class ConnectStepList final : public QWidget {
    Q_OBJECT

public:
    ConnectStepList(const QString &language, ConnectColors colors, double fontSize, int rowHeight,
                    QWidget *parent = nullptr);
    void setStep(ConnectStep step, bool failed);
    void setColors(ConnectColors colors);
    // The step taken as current: the given one when failed or without a curtain, else the pace.
    int current() const;
    // "connect-step-done-find" and the like, for each row in order.
    QStringList markKeys() const;
    QStringList labels() const { return _labels; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Mark { done, failed, now, later };
    Mark markOf(int index, int current) const;
    void paintMark(QPainter &p, Mark mark, QPointF centre, double opacity, double scale) const;

    QStringList _labels;
    ConnectColors _colors;
    double _fontSize;
    int _rowHeight;
    ConnectStep _step = ConnectStep::find;
    bool _failed = false;
    // A changed mark cross-fades from the one it replaces.
    std::array<Mark, stepCount> _painted{Mark::later, Mark::later, Mark::later, Mark::later, Mark::later};
    std::array<std::optional<Mark>, stepCount> _from{};
    bool _paintedOnce = false;
    QVariantAnimation *_swap;
};

// The connection log in a small panel with a copy button.
class ConnectLog final : public QWidget {
    Q_OBJECT

public:
    ConnectLog(terminal::TerminalSession &session, ConnectColors colors, QColor background, const QString &language,
               std::function<void()> onCopy, QWidget *parent = nullptr);
    void refresh();
    QString text() const;
    void setColors(ConnectColors colors, QColor background);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<terminal::TerminalSession> _session;
    ConnectColors _colors;
    QColor _background;
    QPlainTextEdit *_text;
    QWidget *_copy = nullptr;
};

} // namespace connections
