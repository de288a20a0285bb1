#pragma once

#include "terminal/GuardTexts.h"
#include "terminal/TypedLine.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace terminal {

// The terminal view's guards on text that reaches a session: every paste is checked by the
// core for hidden characters and risky content, cleaned, and shown to the user first when the
// check or a production host calls for it; a command line typed for the user, and every Return,
// is checked for dangerous commands when the session is guarded (a production host, or
// broadcast typing that reaches one). The core operations and the session's writes come in as
// functions, so the guard works for any session kind and is tested without a core.
class InputGuard final : public QObject {
    Q_OBJECT

public:
    // What the confirmation dialog shows; a paste's body is its first kPasteShown characters and
    // "..." when longer, while the whole text is what will be sent.
    static constexpr qsizetype kPasteShown = 4000;
    // The first kPasteShown characters and "..." for a longer text (a character of two UTF-16
    // units is not split); a shorter text whole.
    static QString shownStart(const QString &text);
    struct Question {
        QString title;
        QString body;
        QStringList lines;
        QString confirmLabel;
    };
    using ConfirmHook = std::function<QCoro::Task<bool>(Question)>;

    // The core's paste check, with its warnings already turned into lines of text.
    struct PasteCheck {
        bool hidden = false;
        bool confirm = false;
        QStringList warningLines;
    };

    // The session as the guard sees it at the moment of a check.
    struct Target {
        uint64_t sessionId = 0;
        QString name;
        bool production = false;
        bool broadcastProduction = false;
        QStringList productionNames;
        bool guarded() const { return production || broadcastProduction; }
    };

    struct Operations {
        std::function<PasteCheck(uint64_t sessionId, const QString &text)> checkPaste;
        std::function<QString(const QString &text)> withoutHidden;
        TypedLine::CommandCheck checkCommand;
        std::function<std::optional<TypedLine::Input>(uint64_t sessionId)> inputLine;
        std::function<void(const QString &text)> paste;    // the session's bracketed-aware paste
        std::function<void(const QByteArray &bytes)> send; // the view's typed-input path
        // Tells the user that a check or a write failed, so nothing was sent.
        std::function<void(const std::exception &error)> failed;
    };

    InputGuard(std::function<Target()> target, Operations operations, QObject *parent = nullptr);

    void setConfirm(ConfirmHook hook) { _confirm = std::move(hook); }
    void setLanguage(const QString &language) { _language = language; }
    bool asking() const { return _asking; }

    // The location line of a guarded session: "On " and the session's name, or the production
    // hosts that broadcast typing reaches.
    QStringList where() const;

    // What a paste of this text will do: the text to paste (hidden characters removed whenever
    // the core finds them) and, when the user must confirm, the question.
    struct PastePlan {
        QString text;
        std::optional<Question> question;
    };
    PastePlan planPaste(const QString &text) const;

    // A failing core check or write is reported through `failed` and nothing is sent: the
    // callers start these from key handlers and do not wait for them.
    QCoro::Task<void> pasteChecked(QString text);
    QCoro::Task<void> runChecked(QString command);
    // Sends the bytes (a Return by default) unless a guarded session's typed line is judged
    // dangerous and the user declines; a second Return while asking is dropped. A line whose
    // check fails is not sent.
    QCoro::Task<bool> submitLine(QByteArray bytes = QByteArray(1, '\r'));

private:
    void report(const std::exception &error) const;

    std::function<Target()> _target;
    Operations _ops;
    ConfirmHook _confirm;
    QString _language = QStringLiteral("en");
    bool _asking = false;
};

} // namespace terminal
