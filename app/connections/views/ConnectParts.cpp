#include "app/connections/views/ConnectParts.h"

#include "app/kit/IconFont.h"
#include "app/kit/Motion.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "data/Labels.h"
#include "data/ServerText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/OsChoice.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"

#include <QDesktopServices>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVariantAnimation>

namespace connections {

std::function<void(const QUrl &)> &helpOpener()
{
    static std::function<void(const QUrl &)> opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

namespace {

const char *const stepNames[stepCount] = {"find", "connect", "verify", "login", "open"};

QColor alpha(QColor colour, double a)
{
    colour.setAlphaF(float(a));
    return colour;
}

} // namespace

ConnectStep currentStep(const terminal::TerminalSession &session)
{
    return terminal::connect_steps::stepOfStage(session.stage()).value_or(ConnectStep::find);
}

std::optional<Failure> failureOf(const terminal::TerminalSession &session)
{
    if (session.state() != terminal::SessionState::closed || !session.error()) return std::nullopt;
    const ConnectProblem problem = terminal::connect_steps::problemOf(*session.error());
    return Failure{problem, terminal::connect_steps::stoppedAt(session.stage(), problem)};
}

FailureText connectFailureText(const ConnectTexts &texts, ConnectProblem problem, bool byKey, const QString &place,
                               int port)
{
    return connectFailureText(texts, problem, byKey ? LoginProblem::key : LoginProblem::password, place, port);
}

FailureText connectFailureText(const ConnectTexts &texts, ConnectProblem problem, LoginProblem login,
                               const QString &place, int port)
{
    const QString p = QString::number(port);
    const auto pair = [&](const char *key) {
        const QString k = QString::fromLatin1(key);
        return FailureText{
            texts.t(k + QStringLiteral("Hint"), {{QStringLiteral("port"), p}}),
            texts.t(k + QStringLiteral("Title"), {{QStringLiteral("port"), p}, {QStringLiteral("place"), place}})};
    };
    switch (problem) {
    case ConnectProblem::refused:
        return pair("refused");
    case ConnectProblem::timeout:
        return pair("timeout");
    case ConnectProblem::notFound:
        return pair("notFound");
    case ConnectProblem::hostKey:
        return pair("hostKey");
    case ConnectProblem::login:
        switch (login) {
        case LoginProblem::key:
            return pair("key");
        case LoginProblem::noWay:
            return pair("noWay");
        case LoginProblem::unanswered:
            return pair("unanswered");
        case LoginProblem::password:
            break;
        }
        return pair("password");
    case ConnectProblem::network:
        return pair("network");
    case ConnectProblem::moshMissing:
        return pair("mosh");
    case ConnectProblem::other:
        break;
    }
    return pair("other");
}

bool connectLoginByKey(const vault::AppData &data, const vault::Host &host, const QString &error)
{
    const auto identity = data.effectiveIdentity(host);
    const bool hasKey = identity && data.key(identity->keyId);
    const bool hasPassword = identity && identity->password && !identity->password->isEmpty();
    return terminal::connect_steps::loginByKey(error, hasKey, hasPassword);
}

LoginProblem connectLoginProblem(const vault::AppData &data, const vault::Host *host, const QString &error)
{
    // The core's own words (zelvik's Authenticator) say which way failed last.
    const QString e = error.toLower();
    if (e.contains(QLatin1String("the password was not accepted"))) return LoginProblem::password;
    if (e.contains(QLatin1String("questions were not answered"))) return LoginProblem::unanswered;
    if (host && connectLoginByKey(data, *host, error)) return LoginProblem::key;
    if (e.contains(QLatin1String("accepted none of the ways"))) return LoginProblem::noWay;
    return LoginProblem::password;
}

std::optional<FailureExplanation> connectFailureOf(const QString &language, const vault::AppData &data,
                                                   const terminal::TerminalSession &session, const vault::Host *host,
                                                   const QString &name)
{
    const auto failure = failureOf(session);
    if (!failure) return std::nullopt;
    const QString error = session.error().value_or(QString());
    const LoginProblem login = connectLoginProblem(data, host, error);
    const bool byKey = failure->problem == ConnectProblem::login && login == LoginProblem::key;
    const QString place = host ? host->address.trimmed() : name;
    const int port = host ? data.effectivePort(*host) : 22;
    const FailureText words = connectFailureText(ConnectTexts(language), failure->problem, login, place, port);
    const QString help = terminal::connect_steps::helpUrl(
        l10n::TextTable::language(language),
        terminal::connect_steps::connectHelpPath(failure->problem, error, failure->step, byKey));
    return FailureExplanation{help, words.hint, words.title};
}

QString connectAddressOf(const vault::AppData &data, const vault::Host *host)
{
    if (!host) return {};
    if (host->protocol == vault::HostProtocol::serial) return host->serial.summary();
    QString line = host->address.trimmed();
    // A Telnet login is typed for the user too, so it shows; a Telnet host never shows a port.
    const auto identity = data.effectiveIdentity(*host);
    const QString user = identity ? identity->username.trimmed() : QString();
    if (!user.isEmpty()) line = user + QLatin1Char('@') + line;
    if (host->isSsh()) {
        const int port = data.effectivePort(*host);
        if (port != 22) line += QLatin1Char(':') + QString::number(port);
    }
    return line;
}

QString connectNameOf(const QString &language, const terminal::TerminalSession &session, const vault::Host *host)
{
    const l10n::AppLocalizations texts(language);
    return host ? host->titleIn(texts.language()) : l10n::sessionNameIn(texts, session.name());
}

kit::AnyIcon::Source serverMarkOf(const vault::Host *host)
{
    // No system logos ship with the app: a known system still shows the server glyph.
    if (host && host->protocol == vault::HostProtocol::serial) return kit::QvGlyph::terminal;
    return kit::QvGlyph::server;
}

QString connectLogText(const terminal::TerminalSession &session)
{
    QStringList lines;
    for (const auto &entry : session.connectLog())
        lines << entry.at.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") +
                appdata::shownFromServer(entry.text);
    if (session.error()) {
        const auto &log = session.connectLog();
        if (log.empty() || log.back().text != *session.error()) lines << appdata::shownFromServer(*session.error());
    }
    return lines.join(QLatin1Char('\n'));
}

double failedAtOf(ConnectStep step) { return (int(step) + 0.5) / stepCount; }

ConnectColors ConnectColors::desktop()
{
    using kit::T;
    return {T::text(), T::textMuted(), T::textFaint(), T::lineStrong(), T::amber(), T::good(), T::danger()};
}

std::optional<int> connectPaceOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant pace = w->property("connectPace");
        if (pace.isValid()) return pace.toInt();
    }
    return std::nullopt;
}

void setConnectPace(QWidget *curtain, int shown)
{
    if (curtain->property("connectPace") == QVariant(shown)) return;
    curtain->setProperty("connectPace", shown);
    // Only the steps lists depend on the pace.
    for (ConnectStepList *list : curtain->findChildren<ConnectStepList *>()) list->QWidget::update();
}

// --- ConnectRoute ---

ConnectRoute::ConnectRoute(kit::AnyIcon::Source localIcon, kit::AnyIcon::Source serverIcon, ConnectColors colors,
                           std::optional<double> failedAt, int width, int iconSize, QWidget *parent)
    : QWidget(parent), _local(std::move(localIcon)), _server(std::move(serverIcon)), _colors(colors),
      _failedAt(failedAt), _iconSize(iconSize)
{
    setObjectName(QStringLiteral("connect-route"));
    setFixedSize(width, std::max(iconSize, 16));
    _run = new QVariantAnimation(this);
    _run->setStartValue(0.0);
    _run->setEndValue(1.0);
    _run->setDuration(1500);
    _run->setLoopCount(-1);
    connect(_run, &QVariantAnimation::valueChanged, this, [this] {
        _ran = true;
        QWidget::update();
    });
    follow();
}

void ConnectRoute::update(kit::AnyIcon::Source serverIcon, ConnectColors colors, std::optional<double> failedAt)
{
    const bool same = _server == serverIcon && _colors == colors && _failedAt == failedAt;
    _server = std::move(serverIcon);
    _colors = colors;
    _failedAt = failedAt;
    follow();
    if (!same) QWidget::update();
}

bool ConnectRoute::running() const { return _run->state() == QAbstractAnimation::Running; }

void ConnectRoute::follow()
{
    if (!_failedAt && !kit::Motion::reduced()) {
        if (_run->state() != QAbstractAnimation::Running) _run->start();
    } else {
        _run->stop();
    }
}

void ConnectRoute::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    const double s = _iconSize;
    kit::AnyIcon::paint(p, _local, QRectF(0, (h - s) / 2, s, s), _colors.muted);
    kit::AnyIcon::paint(p, _server, QRectF(width() - s, (h - s) / 2, s, s), _failedAt ? _colors.muted : _colors.text);
    const QRectF line(s + 10, (h - 16) / 2, std::max(0.0, width() - 2 * s - 20), 16);
    p.save();
    p.translate(line.topLeft());
    const double w = line.width();
    const double y = line.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(_colors.line);
    for (double x = 2; x < w; x += 6) p.drawEllipse(QPointF(x, y), 1.1, 1.1);
    if (_failedAt) {
        const double at = std::clamp(*_failedAt * w, 8.0, std::max(8.0, w - 8));
        QPen pen(_colors.bad, 1.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(0, y), QPointF(at - 7, y));
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(_colors.bad, 0.16));
        p.drawEllipse(QPointF(at, y), 7, 7);
        p.setPen(pen);
        p.drawLine(QPointF(at - 2.6, y - 2.6), QPointF(at + 2.6, y + 2.6));
        p.drawLine(QPointF(at + 2.6, y - 2.6), QPointF(at - 2.6, y + 2.6));
    } else if (_ran) {
        const double left = lightLeft(w, _run->currentValue().toDouble());
        p.setClipRect(QRectF(0, 0, w, line.height()));
        QLinearGradient glow(left, 0, left + 56, 0);
        glow.setColorAt(0, alpha(_colors.accent, 0));
        glow.setColorAt(0.5, _colors.accent);
        glow.setColorAt(1, alpha(_colors.accent, 0));
        p.setBrush(glow);
        p.drawRoundedRect(QRectF(left, y - 1, 56, 2), 1, 1);
    }
    p.restore();
}

// --- ConnectStepList ---

ConnectStepList::ConnectStepList(const QString &language, ConnectColors colors, double fontSize, int rowHeight,
                                 QWidget *parent)
    : QWidget(parent), _colors(colors), _fontSize(fontSize), _rowHeight(rowHeight)
{
    setObjectName(QStringLiteral("connect-steps"));
    const ConnectTexts texts(language);
    for (const char *name : stepNames) _labels << texts.t(QStringLiteral("step.") + QLatin1String(name));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Never squeezed: the page scrolls instead.
    setMinimumSize(sizeHint());
    _swap = new QVariantAnimation(this);
    _swap->setStartValue(0.0);
    _swap->setEndValue(1.0);
    _swap->setDuration(150);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
    _swap->setEasingCurve(curve);
    connect(_swap, &QVariantAnimation::valueChanged, this, [this] { QWidget::update(); });
    connect(_swap, &QVariantAnimation::finished, this, [this] {
        _from.fill(std::nullopt);
        QWidget::update();
    });
}

void ConnectStepList::setStep(ConnectStep step, bool failed)
{
    if (_step == step && _failed == failed) return;
    _step = step;
    _failed = failed;
    QWidget::update();
}

void ConnectStepList::setColors(ConnectColors colors)
{
    _colors = colors;
    QWidget::update();
}

int ConnectStepList::current() const
{
    if (_failed) return int(_step);
    return connectPaceOf(this).value_or(int(_step));
}

QStringList ConnectStepList::markKeys() const
{
    QStringList keys;
    const int a = current();
    for (int i = 0; i < stepCount; ++i) {
        const char *state = i < a ? "done" : i == a ? (_failed ? "failed" : "now") : "later";
        keys << QStringLiteral("connect-step-%1-%2").arg(QLatin1String(state), QLatin1String(stepNames[i]));
    }
    return keys;
}

QSize ConnectStepList::sizeHint() const
{
    const QFontMetrics m(kit::T::font(_fontSize, 600));
    int widest = 0;
    for (const QString &label : _labels) widest = std::max(widest, m.horizontalAdvance(label));
    return {18 + 10 + widest + 4, _rowHeight * stepCount};
}

ConnectStepList::Mark ConnectStepList::markOf(int index, int current) const
{
    if (index < current) return Mark::done;
    if (index == current) return _failed ? Mark::failed : Mark::now;
    return Mark::later;
}

void ConnectStepList::paintMark(QPainter &p, Mark mark, QPointF centre, double opacity, double scale) const
{
    p.save();
    p.setOpacity(opacity);
    p.translate(centre);
    p.scale(scale, scale);
    switch (mark) {
    case Mark::done:
        kit::AnyIcon::paint(p, kit::icons::check, QRectF(-7.5, -7.5, 15, 15), _colors.good);
        break;
    case Mark::failed: {
        QPen pen(_colors.bad, 1.8, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(-4, -4), QPointF(4, 4));
        p.drawLine(QPointF(4, -4), QPointF(-4, 4));
        break;
    }
    case Mark::now:
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(_colors.accent, 0.35 * 0.5));
        p.drawEllipse(QPointF(0, 0), 7, 7);
        p.setBrush(_colors.accent);
        p.drawEllipse(QPointF(0, 0), 4, 4);
        break;
    case Mark::later:
        p.setPen(QPen(_colors.faint, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
        break;
    }
    p.restore();
}

void ConnectStepList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int a = current();
    // Marks that changed since the last paint cross-fade over 150 ms (at once under reduced motion).
    bool changed = false;
    for (int i = 0; i < stepCount; ++i) {
        const Mark now = markOf(i, a);
        if (_paintedOnce && now != _painted[i] && !kit::Motion::reduced()) {
            _from[i] = _painted[i];
            changed = true;
        }
        _painted[i] = now;
    }
    _paintedOnce = true;
    if (changed) _swap->start();
    const double t = _swap->state() == QAbstractAnimation::Running ? _swap->currentValue().toDouble() : 1.0;
    // The column is centred as a block: marks aligned, labels left.
    const int blockWidth = std::min(width(), sizeHint().width());
    const double left = (width() - blockWidth) / 2.0;
    for (int i = 0; i < stepCount; ++i) {
        const double top = i * _rowHeight;
        const QPointF centre(left + 9, top + _rowHeight / 2.0);
        if (_from[i] && t < 1) {
            paintMark(p, *_from[i], centre, 1 - t, 1);
            paintMark(p, _painted[i], centre, t, 0.6 + 0.4 * t);
        } else {
            paintMark(p, _painted[i], centre, 1, 1);
        }
        QColor colour = i < a ? _colors.muted : i == a ? (_failed ? _colors.bad : _colors.text) : _colors.faint;
        p.setPen(colour);
        p.setFont(kit::T::font(_fontSize, i == a ? 600 : 400));
        p.drawText(QRectF(left + 28, top, width() - left - 28, _rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   _labels[i]);
    }
}

// --- ConnectLog ---

ConnectLog::ConnectLog(terminal::TerminalSession &session, ConnectColors colors, QColor background,
                       const QString &language, std::function<void()> onCopy, QWidget *parent)
    : QWidget(parent), _session(&session), _colors(colors), _background(std::move(background))
{
    setObjectName(QStringLiteral("connect-log"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 6, 8);
    row->setSpacing(6);
    _text = new QPlainTextEdit;
    _text->setObjectName(QStringLiteral("connect-log-text"));
    _text->setReadOnly(true);
    _text->setFrameShape(QFrame::NoFrame);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _text->setFont(kit::T::monoFont(11.5));
    _text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    _text->viewport()->setAutoFillBackground(false);
    row->addWidget(_text, 1);
    auto *copy = new QToolButton;
    copy->setObjectName(QStringLiteral("connect-log-copy"));
    copy->setAutoRaise(true);
    copy->setToolTip(ConnectTexts(language).t(QStringLiteral("copy")));
    copy->setFont(kit::iconFont(15));
    copy->setText(kit::iconText(0xe14d)); // content_copy
    _copy = copy;
    connect(copy, &QToolButton::clicked, this, [onCopy = std::move(onCopy)] {
        if (onCopy) onCopy();
    });
    row->addWidget(copy, 0, Qt::AlignTop);
    setMaximumHeight(170);
    setMinimumHeight(90);
    setColors(colors, _background);
    refresh();
}

QString ConnectLog::text() const { return _text->toPlainText(); }

void ConnectLog::setColors(ConnectColors colors, QColor background)
{
    _colors = colors;
    _background = std::move(background);
    const QColor muted = colors.muted;
    kit::followTokens(
        _text, {{QPalette::Base, [] { return QColor(Qt::transparent); }}, {QPalette::Text, [muted] { return muted; }}});
    kit::followTokens(_copy, {{QPalette::ButtonText, [muted] { return muted; }}});
    // The text is drawn on the viewport, which keeps the colours the edit had when it was made.
    kit::followTokens(_text->viewport(), {{QPalette::Text, [muted] { return muted; }}});
    update();
}

void ConnectLog::refresh()
{
    if (!_session) return;
    QString text = connectLogText(*_session);
    if (text.isEmpty()) text = QStringLiteral("...");
    if (text != _text->toPlainText()) _text->setPlainText(text);
}

void ConnectLog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_background);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace connections
