#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/Uses.h"
#include "mobile/terminal/DockColors.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;

namespace app {
class SessionTabs;
class TabLayouts;
class TerminalPane;
} // namespace app

namespace mobile::snippets {

// The phone's bar for typing to several sessions while their tabs type together: "Typing to n
// sessions" with "Done", and a one-line field whose command goes, with a carriage return, to
// every pane that hears the controller's type-together scope. A hearing production pane colours
// the title and the field; a flagged command asks first before it reaches one, and a refused
// question (or no pane that can take it) keeps the text.
class BroadcastComposer final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::SessionTabs, app::TabLayouts>;
    static constexpr int composerHeight = 112;

    BroadcastComposer(Services services, DockColors colors, std::function<void()> done, const QString &language,
                      QWidget *parent = nullptr);

    // The panes that hear the type-together scope, in tab and pane order.
    std::vector<app::TerminalPane *> hearing() const;
    QLineEdit *field() const { return _field; }
    bool sending() const { return _sending; }
    QCoro::Task<void> send();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    Services _services;
    app::Guarded<app::SessionTabs> _tabs;
    DockColors _colors;
    std::function<void()> _done;
    QString _language;
    QLabel *_icon;
    QLabel *_title;
    QLineEdit *_field;
    QWidget *_send;
    bool _sending = false;
    bool _production = false;
};

} // namespace mobile::snippets
