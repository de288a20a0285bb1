#pragma once

#include "app/sessions/service/PasswordPromptWatch.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QHBoxLayout;

namespace mobile {

class PhoneButton;
class TextBlock;

// The phone terminal's password hint, shown above the bottom controls while a program waits at a
// password prompt: a chip that types the server's saved password, or asks for one (and may store
// it); after a refusal the line "update it?" with its chip. A light haptic follows every answer.
class PasswordHint final : public QWidget {
    Q_OBJECT

public:
    // The password and whether to store it, or none when cancelled.
    using Answer = std::optional<std::pair<QString, bool>>;
    using Ask = std::function<QCoro::Task<Answer>(QWidget *context, QString title, QString note, bool canSave)>;

    PasswordHint(vault::AppData &data, std::function<std::shared_ptr<vault::Host>()> host, QWidget *parent = nullptr);
    app::PasswordPromptWatch &watch() { return _watch; }
    void bind(terminal::TerminalSession *session) { _watch.bind(session); }
    QCoro::Task<void> askAndType();
    // Asks in the phone's alerts: the password (hidden), then whether to keep it when it may be.
    Ask ask;

private:
    void rebuild();

    vault::AppData &_data;
    app::PasswordPromptWatch _watch;
    QHBoxLayout *_row;
    bool _asking = false;
};

// The phone's question for a password: a hidden field, then, when it may be kept, whether to.
QCoro::Task<PasswordHint::Answer> askPhonePassword(QWidget *context, QString title, QString note, bool canSave);

} // namespace mobile
