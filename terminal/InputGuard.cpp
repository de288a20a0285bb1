#include "terminal/InputGuard.h"

#include <QPointer>

namespace terminal {

InputGuard::InputGuard(std::function<Target()> target, Operations operations, QObject *parent)
    : QObject(parent), _target(std::move(target)), _ops(std::move(operations))
{ }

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
    plan.question = Question{texts.pasteQuestion, plan.text, lines, texts.pasteButton};
    return plan;
}

QCoro::Task<void> InputGuard::pasteChecked(QString text)
{
    const PastePlan plan = planPaste(text);
    if (!plan.question) {
        _ops.paste(plan.text);
        co_return;
    }
    QPointer<InputGuard> self(this);
    const ConfirmHook confirm = _confirm;
    const Question question = *plan.question;
    const bool ok = co_await confirm(question);
    if (self && ok) _ops.paste(plan.text);
}

QCoro::Task<void> InputGuard::runChecked(QString command)
{
    const Target t = _target();
    if (t.guarded() && _confirm) {
        if (auto warning = _ops.checkCommand(t.sessionId, command)) {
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
    _ops.send((command + QLatin1Char('\r')).toUtf8());
}

QCoro::Task<bool> InputGuard::submitLine(QByteArray bytes)
{
    const Target t = _target();
    if (t.guarded() && _confirm) {
        if (_asking) co_return false;
        std::optional<QString> warning;
        std::optional<TypedLine> line;
        if (auto input = _ops.inputLine(t.sessionId)) {
            line = TypedLine::of(*input, t.sessionId);
            warning = line->risk(_ops.checkCommand);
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
    _ops.send(bytes);
    co_return true;
}

} // namespace terminal
