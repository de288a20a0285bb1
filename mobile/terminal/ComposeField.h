#pragma once

#include "mobile/terminal/PageChrome.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace app {
class TerminalPane;
}
namespace terminal {
class TerminalSession;
class TerminalView;
} // namespace terminal

namespace mobile::term {

// The one-line field above the key bar: a whole command line written with the phone keyboard's
// editing, sent with Return through the view's run check. While the session shows a password
// prompt it is a protected field (hidden text, no prediction, kept out of the input method's
// memory) whose text goes straight to the session as a secret. Each switch makes a fresh field,
// so no undo history carries over.
class ComposeField final : public QWidget {
    Q_OBJECT

public:
    static constexpr int fieldHeight = 48;

    ComposeField(app::TerminalPane &pane, const PageChrome &chrome, std::function<terminal::TerminalView *()> viewOf,
                 QString language, QWidget *parent = nullptr);

    bool secure() const { return _secure; }
    QLineEdit *field() const { return _field; }
    // Sends the text (Return) and empties the field.
    void send();
    // Puts text at the cursor, replacing the selection.
    void insert(const QString &text);
    void focusField();
    bool hasFieldFocus() const;
    void clearFieldFocus();
    // Follows the pane's session again (after a reconnection replaced it).
    void bind();

Q_SIGNALS:
    void sent();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onSession();
    void makeField();

    app::TerminalPane *_pane;
    PageChrome _chrome;
    std::function<terminal::TerminalView *()> _viewOf;
    QString _language;
    QPointer<terminal::TerminalSession> _session;
    QLineEdit *_field = nullptr;
    bool _secure = false;
};

} // namespace mobile::term
