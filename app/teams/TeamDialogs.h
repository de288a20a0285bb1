#pragma once

// The small desktop dialogs of the team screens: a name asked with its label and placeholder, and
// the note that the owner must turn on two-factor authentication before requiring it.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace teams {

struct TextAsk {
    QString title;
    QString label;
    QString placeholder;
    QString initial;
    QString accept;
    QString key;
};
// The text as typed, or none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askTeamText(QWidget *context, TextAsk ask, QString language);
// "Turn on two-factor first" with "Close" and "Open account area", which runs the opener.
QCoro::Task<void> twoFactorFirstDialog(QWidget *context, QString language, std::function<void()> openAccountArea);

} // namespace teams
