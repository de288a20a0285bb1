#pragma once

// The view of one agent of the hub: its header (tool, tab, server, phase, turn clock, kept
// mark), the question with its choices while it waits, the context and token facts, the task
// list, a composer for a typed or dictated message, the tool's controls (model, effort,
// permissions, mode) and the way to its terminal. The desktop agents page shows it beside the
// list; the phone agent page full screen (`phone` enlarges the controls). Every refusal ends in a
// notice through the host.

#include "app/agents/service/AgentsHub.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTimer;
class QVBoxLayout;

namespace kit {
class ButtonFrame;
}

namespace agents {

// What the page that shows the view lends it.
struct AgentViewHost {
    struct Option {
        QString value, label;
        bool checked = false;
    };
    std::function<void(QWidget *context, const QString &text)> toast;
    std::function<void(QWidget *context, const QString &text, const QString &actionText, std::function<void()> action,
                       const QString &key)>
        toastWithAction;
    // The chosen value, or none when the user closed the choice.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *anchor, QString title, std::vector<Option> options)>
        pick;
    // When set, replaces the hub's way to the terminal.
    std::function<void(const AgentEntry &)> openTerminal;
};

// The message composer of one agent: kept while the view shows the same session, so refreshes
// keep the typed text, the dictation and the busy flag.
class AgentComposer final : public QWidget {
    Q_OBJECT
public:
    AgentComposer(AgentsHub &hub, AgentViewHost host, bool phone, QWidget *parent = nullptr);
    ~AgentComposer() override;
    void setEntry(const AgentEntry &entry);
    QPlainTextEdit *field() const { return _field; }
    kit::ButtonFrame *sendButton() const { return _send; }
    QLabel *note() const { return _note; }

private:
    void refresh();
    QCoro::Task<void> send();
    QCoro::Task<void> dictate();
    QString tool() const;

    QPointer<AgentsHub> _hub;
    AgentViewHost _host;
    AgentEntry _entry;
    QPlainTextEdit *_field;
    QLabel *_note;
    kit::ButtonFrame *_dictate;
    kit::ButtonFrame *_send;
    QString _base;
    bool _listening = false, _dictated = false, _sending = false;
};

class AgentView final : public QWidget {
    Q_OBJECT
public:
    AgentView(AgentsHub &hub, AgentViewHost host, bool phone, QWidget *parent = nullptr);
    // Shows this entry; the composer is kept while the session stays the same.
    void setEntry(const AgentEntry &entry);
    const AgentEntry &entry() const { return _entry; }
    AgentComposer *composer() const { return _composer; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // A part of the view in its slot, and what it shows.
    struct Part {
        QWidget *slot = nullptr;
        QWidget *widget = nullptr;
        QVariant shown;
    };
    // Shows the part made by `make` for `shown`, keeping the one there while it shows the same;
    // an invalid `shown` leaves the slot empty.
    void put(Part &part, QVariant shown, const std::function<QWidget *()> &make);
    // Brings every part to the entry.
    void refresh();
    void takeState();
    int factColumns() const;
    QWidget *header();
    QWidget *questionCard();
    QWidget *facts();
    QWidget *tasks();
    QWidget *controls();
    QWidget *waysOut();
    QCoro::Task<void> choose(QString label);
    QCoro::Task<void> sendControl(QByteArray bytes, QString label);
    QCoro::Task<void> pickEffort(QPointer<QWidget> anchor);
    QCoro::Task<void> nextMode();
    void notice(const QString &text);
    void refusal();
    QString tool() const;
    void tick();

    QPointer<AgentsHub> _hub;
    AgentViewHost _host;
    bool _phone;
    AgentEntry _entry;
    QVBoxLayout *_column;
    QWidget *_top = nullptr;    // everything above the composer
    QWidget *_bottom = nullptr; // controls and ways out
    Part _header, _question, _facts, _tasks, _controls, _waysOut;
    // The buttons of the parts shown whose press follows the entry, with what they do.
    std::vector<std::pair<QPointer<kit::ButtonFrame>, std::function<void()>>> _promptButtons;
    std::vector<std::pair<QPointer<kit::ButtonFrame>, QString>> _choiceButtons;
    QPointer<kit::ButtonFrame> _nextModeButton;
    AgentComposer *_composer = nullptr;
    QPointer<QLabel> _clock;
    QTimer *_ticker;
    std::optional<QString> _sending; // the choice on its way
};

} // namespace agents
