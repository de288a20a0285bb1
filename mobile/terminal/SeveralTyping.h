#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/Uses.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace app {
class SessionTabs;
class TabLayouts;
class TerminalTab;
} // namespace app

namespace mobile {

// Typing to several sessions from a phone terminal page's overview: choosing tabs (kept in the
// order they were added), then writing, while the controller's type-together scope carries the
// real state. Every production pane that would hear needs the user's consent first; a declined
// question changes nothing. When typing together ends elsewhere, writing ends here on the
// controller's next change.
class SeveralTyping final : public QObject {
    Q_OBJECT

public:
    using Services = app::Uses<app::SessionTabs, app::TabLayouts>;
    // The production question: the sessions' labels, one a line; true only for the confirm button.
    using Ask = std::function<QCoro::Task<bool>(QWidget *context, QString title, QString input, QStringList warnings,
                                                QString confirm)>;

    SeveralTyping(Services services, QWidget *context, QObject *parent = nullptr);

    const std::optional<std::vector<app::TerminalTab *>> &chosen() const { return _chosen; }
    bool choosing() const { return _chosen.has_value() && !_writing; }
    bool writing() const { return _writing; }
    // Whether a chosen tab has a production pane (the bar's "Type to all" turns danger).
    bool chosenProduction() const;
    // The tabs with a pane hearing the type-together scope, in overview order.
    std::vector<app::TerminalTab *> hearingTabs() const;

    void startChoosing();
    void toggleChosen(app::TerminalTab *tab);
    void leaveChoosing();
    // True when writing began.
    QCoro::Task<bool> typeToChosen();
    QCoro::Task<void> toggleWriting(app::TerminalTab *tab);
    void endWriting();
    void stopTyping();
    // Opening a session from the overview: leaves choosing and writing; typing together goes on.
    void clear();

    // Replaces the phone alert (tests answer it themselves).
    void setAsk(Ask ask) { _ask = std::move(ask); }

Q_SIGNALS:
    void changed();

private:
    QStringList productionLabels(const std::vector<app::TerminalTab *> &tabs) const;
    QCoro::Task<bool> consent(QStringList labels);
    void follow();

    Services _services;
    app::Guarded<app::SessionTabs> _tabs;
    QPointer<QWidget> _context;
    std::optional<std::vector<app::TerminalTab *>> _chosen;
    bool _writing = false;
    Ask _ask;
};

} // namespace mobile
