#include "app/sessions/small/SmallServices.h"

#include "l10n/TextTable.h"

#include <QRegularExpression>

namespace app {

bool appOnScreen()
{
    if (!qGuiApp) return true;
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

ForegroundTimer::ForegroundTimer(std::chrono::milliseconds period, std::function<void()> tick,
                                 std::function<void(std::chrono::milliseconds)> onBack, bool tickWhenShown,
                                 QObject *parent)
    : QObject(parent), _tick(std::move(tick)), _onBack(std::move(onBack)), _tickWhenShown(tickWhenShown)
{
    _timer.setInterval(period);
    connect(&_timer, &QTimer::timeout, this, [this] {
        if (_running && _tick) _tick();
    });
}

void ForegroundTimer::start()
{
    if (_running) return;
    _running = true;
    if (!_listener && qGuiApp) {
        _onScreen = appOnScreen();
        _listener = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                            [this](Qt::ApplicationState state) { appStateChanged(state); });
    }
    arm();
}

void ForegroundTimer::stop()
{
    _running = false;
    _timer.stop();
    disconnect(_listener);
    _listener = {};
}

void ForegroundTimer::appStateChanged(Qt::ApplicationState state)
{
    const bool on = state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
    if (on && !_onScreen) back();
    if (!on && _onScreen) hidden();
}

void ForegroundTimer::arm()
{
    if (!_running || !_visible || !_onScreen) {
        _timer.stop();
        return;
    }
    if (!_timer.isActive()) _timer.start();
}

void ForegroundTimer::hidden()
{
    _onScreen = false;
    _hiddenAt = std::chrono::steady_clock::now();
    arm();
}

void ForegroundTimer::back()
{
    _onScreen = true;
    const auto hiddenAt = std::exchange(_hiddenAt, std::nullopt);
    if (_running && hiddenAt && _onBack)
        _onBack(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *hiddenAt));
    if (_running && _visible && _tickWhenShown && _tick) _tick();
    arm();
}

void ForegroundTimer::setVisible(bool visible)
{
    if (visible == _visible) return;
    _visible = visible;
    if (visible && _running && _onScreen && _tickWhenShown && _tick) _tick();
    arm();
}

std::optional<int> codeWaitSeconds(const QString &error)
{
    const QStringList parts = error.split(QLatin1Char('|'));
    if (parts.size() < 2 || parts[1].trimmed() != QLatin1String("rate_limited")) return std::nullopt;
    const QString rest = parts.mid(2).join(QLatin1Char('|'));
    static const QRegularExpression number(QStringLiteral(R"((\d+)\s*second)"));
    const auto match = number.match(rest);
    if (!match.hasMatch()) return 60;
    bool ok = false;
    const int seconds = match.captured(1).toInt(&ok);
    if (!ok) return 60;
    return std::max(seconds, 1);
}

CodeWait::CodeWait(std::chrono::seconds every, QObject *parent)
    : QObject(parent), _every(every),
      _timer(
          std::chrono::seconds(1), [this] { take(1); }, [this](std::chrono::milliseconds span) { away(span); }, false)
{ }

void CodeWait::start() { run(int(_every.count()), false); }

bool CodeWait::holdOn(const QString &error)
{
    const auto seconds = codeWaitSeconds(error);
    if (!seconds) return false;
    run(*seconds, true);
    return true;
}

void CodeWait::run(int seconds, bool fromServer)
{
    _left = std::max(seconds, 0);
    _fromServer = fromServer && _left > 0;
    _timer.want(_left > 0);
    Q_EMIT changed();
}

void CodeWait::take(int seconds)
{
    if (seconds <= 0 || _left == 0) return;
    _left = seconds >= _left ? 0 : _left - seconds;
    if (_left == 0) {
        _timer.stop();
        _fromServer = false;
    }
    Q_EMIT changed();
}

void CodeWait::stop()
{
    _timer.stop();
    _left = 0;
    _fromServer = false;
    Q_EMIT changed();
}

namespace {

constexpr l10n::TextRow promptRows[] = {
    {"asks", "{origin} asks", "{origin} pregunta", "{origin} demande", "{origin} chiede"},
    {"jumpAsks", "Jump host {origin} asks", "El host de salto {origin} pregunta", "L’hôte de rebond {origin} demande",
     "Il jump host {origin} chiede"},
    {"serverText", "Server text: “{name}”", "Texto del servidor: “{name}”", "Texte du serveur : « {name} »",
     "Testo del server: “{name}”"},
};

const l10n::TextTable &promptTexts()
{
    static const l10n::TextTable table(promptRows);
    return table;
}

} // namespace

QString promptTitle(const QString &language, const QString &fallback, const QString &origin, bool viaJump)
{
    if (origin.isEmpty()) return fallback;
    return promptTexts().text(l10n::TextTable::languageOfTag(language),
                              viaJump ? QStringLiteral("jumpAsks") : QStringLiteral("asks"),
                              {{QStringLiteral("origin"), origin}});
}

QString promptServerText(const QString &language, const QString &name)
{
    if (name.trimmed().isEmpty()) return QString();
    return promptTexts().text(l10n::TextTable::languageOfTag(language), QStringLiteral("serverText"),
                              {{QStringLiteral("name"), name}});
}

} // namespace app
