// The terminal view's paste and run checks: every paste is checked by the core and cleaned of
// hidden characters, and Returns and command lines on production hosts are checked before they
// go out (InputGuard does the judging; the view wires it to its session).
#include "core_api/ShownText.h"
#include "terminal/view/TerminalView.h"

#include "terminal/InputGuard.h"
#include "terminal/session/SessionLog.h"
#include "terminal/session/TerminalSession.h"

#include "core_api/CoreErrors.h"
#include "core_api/wire/records/ProtectRecords.h"
#include "data/agents/DT.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QToolTip>

namespace terminal {

QString TerminalView::language() const
{
    const QString code = QLocale().name().left(2);
    return code.isEmpty() || code == QLatin1String("C") ? QStringLiteral("en") : code;
}

void TerminalView::setUpGuard()
{
    auto target = [this] {
        InputGuard::Target t;
        if (!_session) return t;
        t.sessionId = _session->id();
        t.name = _session->name();
        t.production = _session->settings().production;
        t.broadcastProduction = _session->settings().broadcastProduction;
        t.productionNames = _session->settings().productionNames;
        return t;
    };
    InputGuard::Operations ops;
    ops.checkPaste = [this](uint64_t id, const QString &text) {
        InputGuard::PasteCheck check;
        if (!_session) return check;
        const wire::PasteCheck c = _session->core().checkPasteFor(id, text.toStdString());
        check.hidden = c.hidden;
        check.confirm = c.confirm;
        // The core words its warnings in English; the lines read in the view's language.
        const agents::DT texts(language());
        for (const wire::Warning &w : c.warnings) check.warningLines << texts.line(w);
        return check;
    };
    ops.withoutHidden = [this](const QString &text) {
        if (!_session) return QString();
        return QString::fromStdString(_session->core().pasteWithoutHidden(text.toStdString()));
    };
    ops.checkCommand = [this](uint64_t id, const QString &command) -> std::optional<QString> {
        if (!_session) return std::nullopt;
        if (auto w = _session->core().checkCommandFor(id, command.toStdString()))
            return agents::DT(language()).line(*w);
        return std::nullopt;
    };
    ops.inputLine = [this](uint64_t id) -> std::optional<TypedLine::Input> {
        if (!_session) return std::nullopt;
        if (auto line = _session->core().inputLine(id))
            return TypedLine::Input{QString::fromStdString(line->text), line->exact};
        return std::nullopt;
    };
    ops.paste = [this](const QString &text) {
        if (_session) _session->paste(text);
    };
    ops.send = [this](const QByteArray &bytes) { send(bytes); };
    ops.failed = [this](const std::exception &error) { reportInputFailure(core::shownError(error)); };
    _guard = new InputGuard(target, std::move(ops), this);
}

void TerminalView::reportInputFailure(const QString &text)
{
    qCWarning(qvTerminalLog) << "input not sent:" << text;
    const QString title = GuardTexts::of(language()).notSent;
    // The session's alerts notify only for a session out of sight; the view says it here too.
    if (_session && _session->hooks().onNotice) _session->hooks().onNotice(title, text);
    QToolTip::showText(mapToGlobal(QPoint(width() / 3, height() / 3)), title + QLatin1Char('\n') + text, this);
}

void TerminalView::showInputRefused(const QString &text)
{
    // Shown here, over the terminal that did not get the bytes, whether or not its window is in
    // front: the program's own notices go elsewhere, but this one is about what the user just did.
    qCWarning(qvTerminalLog) << "input refused:" << text;
    _lastInputRefused = text;
    const QString title = GuardTexts::of(language()).notSent;
    QToolTip::showText(mapToGlobal(QPoint(width() / 3, height() / 3)), title + QLatin1Char('\n') + text, this);
}

QCoro::Task<void> TerminalView::pasteFromClipboard()
{
    if (!_session) co_return;
    QPointer<TerminalView> self(this);
    if (auto onPaste = _session->hooks().onPaste) {
        const std::optional<bool> handled = co_await onPaste();
        if (!self || !_session) co_return;
        if (handled.value_or(false)) co_return;
    }
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) co_return;
    co_await pasteChecked(text);
}

QCoro::Task<void> TerminalView::pasteChecked(QString text)
{
    if (!_session) co_return;
    _guard->setConfirm(_session->hooks().confirmInput);
    _guard->setLanguage(language());
    co_await _guard->pasteChecked(std::move(text));
}

QCoro::Task<void> TerminalView::runChecked(QString command)
{
    if (!_session) co_return;
    _guard->setConfirm(_session->hooks().confirmInput);
    _guard->setLanguage(language());
    co_await _guard->runChecked(std::move(command));
}

QCoro::Task<bool> TerminalView::submitLine(QByteArray bytes)
{
    if (!_session) co_return false;
    QPointer<TerminalView> self(this);
    _guard->setConfirm(_session->hooks().confirmInput);
    _guard->setLanguage(language());
    const bool sent = co_await _guard->submitLine(std::move(bytes));
    co_return sent &&self;
}

} // namespace terminal
