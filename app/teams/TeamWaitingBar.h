#pragma once

// The one-line banner above the desktop hosts page's list: people waiting for the owner to grant
// access, a team invitation waiting for this account, or the team this account was removed from.
// Nothing (no height) while none; a click shows the team section (or dismisses the removal). It redraws whenever the team service notifies.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace teams {

class TeamService;

class TeamWaitingBar final : public QWidget {
    Q_OBJECT

public:
    TeamWaitingBar(TeamService &service, QString language, std::function<void()> showTeam, QWidget *parent = nullptr);

    // The line shown, empty while the bar is hidden.
    QString text() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();

    QPointer<TeamService> _service;
    QString _language;
    std::function<void()> _showTeam;
    QString _text;
    // The line tells of a removal from the team; a click dismisses it.
    bool _removed = false;
};

} // namespace teams
