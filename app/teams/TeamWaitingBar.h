#pragma once

// The one-line banner above the desktop hosts page's list: people waiting for the owner to grant
// access, or a team invitation waiting for this account. Nothing (no height) while neither; a
// click shows the team section. It redraws whenever the team service notifies.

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
};

} // namespace teams
