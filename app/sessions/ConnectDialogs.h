#pragma once

#include "app/sessions/ConnectDelegates.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QStackedWidget;

namespace app {

// The server-key question. It cannot be dismissed; a changed key asks a second time before
// accepting.
class HostKeyDialog final : public QDialog {
    Q_OBJECT

public:
    HostKeyDialog(const terminal::HostKeyQuestion &question, bool changed, QWidget *parent = nullptr);
    // Accept as the user would press it (twice for a changed key).
    void pressAccept();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool _changed;
    QStackedWidget *_steps = nullptr;
};

// A server's login prompt: one field per prompt, hidden unless the server echoes it.
class PromptDialog final : public QDialog {
    Q_OBJECT

public:
    PromptDialog(const terminal::PromptQuestion &question, QWidget *parent = nullptr);
    QStringList answers() const;
    const std::vector<QLineEdit *> &fields() const { return _fields; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::vector<QLineEdit *> _fields;
};

// A question with a title, an optional text, lines, Cancel and one confirming button.
class ConfirmDialog final : public QDialog {
    Q_OBJECT

public:
    ConfirmDialog(const QString &title, const QString &text, const QStringList &lines, const QString &confirm,
                  const QString &key, QWidget *parent = nullptr);
};

// The controller's dialogs, shown over the window that `window` gives (the window in front);
// without one nothing is asked and every answer is no.
class DialogAsker final : public ConnectAsker {
public:
    explicit DialogAsker(std::function<QWidget *()> window) : _window(std::move(window)) { }
    bool canAsk() const override { return _window && _window(); }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion question, bool changed) override;
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion question) override;
    QCoro::Task<bool> askBeforeInput(QString title, QString text, QStringList lines, QString confirm) override;
    QCoro::Task<bool> askTelnet(QString hostTitle) override;
    QCoro::Task<bool> askRestoreTabs(QStringList names) override;

    // The dialog on screen now, if any (tests answer it).
    QDialog *open() const { return _open; }

private:
    QCoro::Task<int> run(QDialog *dialog);
    std::function<QWidget *()> _window;
    QPointer<QDialog> _open;
};

// "Open the {n} tabs from last time?": the first eight names, then "and {n} more".
ConfirmDialog *restoreTabsDialog(const QStringList &names, QWidget *parent = nullptr);

} // namespace app
