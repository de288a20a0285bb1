#include "data/enrolment/CodeWait.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QRegularExpression>
#include <QStringList>

namespace enrolment {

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

std::optional<int> codeWaitSeconds(const core::Failure &failure)
{
    if (!failure.refusal || failure.refusal->codeText().trimmed() != QLatin1String("rate_limited")) return std::nullopt;
    const QString rest = failure.refusal->detailText();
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

bool CodeWait::holdOn(const core::Failure &failure)
{
    const auto seconds = codeWaitSeconds(failure);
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

// --- code-wait host and texts ---

CodeWaitHost::~CodeWaitHost()
{
    for (const auto &wait : _waits) {
        QObject::disconnect(wait.get(), nullptr, nullptr, nullptr);
        wait->stop();
    }
}

CodeWait *CodeWaitHost::codeWait()
{
    _waits.push_back(std::make_unique<CodeWait>());
    CodeWait *wait = _waits.back().get();
    QObject::connect(wait, &CodeWait::changed, wait, [this, wait, before = shownOf(*wait)]() mutable {
        const Shown now = shownOf(*wait);
        const bool counted = now.waiting && now == before;
        before = now;
        const std::function<void()> &told = counted ? _tick : _rebuild;
        if (told) told();
    });
    return wait;
}

namespace {

constexpr l10n::TextRow codeWaitRows[] = {
    {"tryAgainIn", "Try again in {n} s", "Reintenta en {n} s", "Réessayez dans {n} s", "Riprova tra {n} s"},
    {"tooMany", "Too many attempts. Wait a moment before trying again.",
     "Demasiados intentos. Espera un momento antes de volver a intentarlo.",
     "Trop de tentatives. Patientez un instant avant de réessayer.",
     "Troppi tentativi. Aspetta un momento prima di riprovare."},
    {"newCodeIn", "Send a new code in {n} s", "Código nuevo en {n} s", "Nouveau code dans {n} s",
     "Nuovo codice tra {n} s"},
    l10n::rowOf("newCode", l10n::shared::sendNewCode),
};

// Tags such as "es_MX" read as their language.
const l10n::TextTable &codeWaitTexts()
{
    static const l10n::TextTable table(codeWaitRows);
    return table;
}

QString textIn(const QString &language, const char *key, int seconds = 0)
{
    return codeWaitTexts().text(l10n::TextTable::languageOfTag(language), QString::fromLatin1(key),
                                {{"n", QString::number(seconds)}});
}

} // namespace

QString codeButtonLabel(const QString &language, const CodeWait &wait, const QString &label)
{
    return wait.left() < 1 ? label : textIn(language, "tryAgainIn", wait.left());
}

std::optional<QString> codeWaitNote(const QString &language, const CodeWait &wait)
{
    if (!wait.asked()) return std::nullopt;
    return textIn(language, "tooMany");
}

QString newCodeLabel(const QString &language, const CodeWait &wait)
{
    return wait.left() > 0 ? textIn(language, "newCodeIn", wait.left()) : textIn(language, "newCode");
}

} // namespace enrolment
