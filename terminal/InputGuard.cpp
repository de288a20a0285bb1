#include "terminal/InputGuard.h"

#include <QPointer>

namespace terminal {

InputGuard::InputGuard(std::function<Target()> target, Operations operations, QObject *parent)
    : QObject(parent), _target(std::move(target)), _ops(std::move(operations))
{ }

QString InputGuard::shownStart(const QString &text)
{
    if (text.size() <= kPasteShown) return text;
    qsizetype cut = kPasteShown;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("...");
}

QStringList InputGuard::where() const
{
    const Target t = _target();
    const QString &prefix = GuardTexts::of(_language).locationPrefix;
    if (t.production) return {prefix + t.name};
    if (t.broadcastProduction && !t.productionNames.isEmpty())
        return {prefix + t.productionNames.join(QStringLiteral(", "))};
    return {};
}

InputGuard::PastePlan InputGuard::planPaste(const QString &text) const
{
    const Target t = _target();
    const PasteCheck check = _ops.checkPaste(t.sessionId, text);
    // Hidden characters go whether or not anyone is asked.
    PastePlan plan{check.hidden ? _ops.withoutHidden(text) : text, std::nullopt};
    const bool quiet = !check.hidden && !check.confirm && (!t.guarded() || check.warningLines.isEmpty());
    if (!_confirm || quiet) return plan;
    const GuardTexts &texts = GuardTexts::of(_language);
    QStringList lines = where();
    lines += check.warningLines;
    if (check.hidden) lines << texts.hiddenCharacters;
    // A long paste is shown by its start, so the question stays quick to lay out.
    plan.question = Question{texts.pasteQuestion, shownStart(plan.text), lines, texts.pasteButton};
    return plan;
}

void InputGuard::report(const std::exception &error) const
{
    if (_ops.failed) _ops.failed(error);
}

QCoro::Task<void> InputGuard::pasteChecked(QString text)
{
    std::optional<PastePlan> plan;
    try {
        plan = planPaste(text);
        if (!plan->question) {
            _ops.paste(plan->text);
            co_return;
        }
    } catch (const std::exception &error) {
        report(error);
        co_return;
    }
    QPointer<InputGuard> self(this);
    const ConfirmHook confirm = _confirm;
    const Question question = *plan->question;
    const bool ok = co_await confirm(question);
    if (!self || !ok) co_return;
    try {
        _ops.paste(plan->text);
    } catch (const std::exception &error) {
        report(error);
    }
}

QCoro::Task<void> InputGuard::runChecked(QString command)
{
    const Target t = _target();
    if (t.guarded() && _confirm) {
        std::optional<QString> warning;
        try {
            warning = _ops.checkCommand(t.sessionId, command);
        } catch (const std::exception &error) {
            report(error);
            co_return;
        }
        if (warning) {
            const GuardTexts &texts = GuardTexts::of(_language);
            QPointer<InputGuard> self(this);
            const ConfirmHook confirm = _confirm;
            QStringList lines = where();
            lines << *warning;
            // Built before the co_await: temporaries inside a co_await expression are fragile.
            const Question question{texts.runQuestion, command, lines, texts.runButton};
            const bool ok = co_await confirm(question);
            if (!self || !ok) co_return;
        }
    }
    try {
        _ops.send((command + QLatin1Char('\r')).toUtf8());
    } catch (const std::exception &error) {
        report(error);
    }
}

QCoro::Task<bool> InputGuard::submitLine(QByteArray bytes)
{
    const Target t = _target();
    if (t.guarded() && _confirm) {
        if (_asking) co_return false;
        std::optional<QString> warning;
        std::optional<TypedLine> line;
        try {
            if (auto input = _ops.inputLine(t.sessionId)) {
                line = TypedLine::of(*input, t.sessionId);
                warning = line->risk(_ops.checkCommand);
            }
        } catch (const std::exception &error) {
            // Unjudged input does not reach a guarded host.
            report(error);
            co_return false;
        }
        if (warning) {
            const GuardTexts &texts = GuardTexts::of(_language);
            QPointer<InputGuard> self(this);
            const ConfirmHook confirm = _confirm;
            QStringList lines = where();
            lines << *warning;
            const Question question{texts.runQuestion, line->text, lines, texts.runButton};
            _asking = true;
            bool ok = false;
            try {
                ok = co_await confirm(question);
            } catch (...) {
                if (self) _asking = false;
                throw;
            }
            if (!self) co_return false;
            _asking = false;
            if (!ok) co_return false;
        }
    }
    try {
        _ops.send(bytes);
    } catch (const std::exception &error) {
        report(error);
        co_return false;
    }
    co_return true;
}

} // namespace terminal
