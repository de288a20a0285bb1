#pragma once

// The small building pieces the stats panel and its details section share: texts in a look's
// styles, block titles, label-and-value rows, tappable links and separators.

#include "app/stats/view/StatsLook.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace stats {

class ServerStatsModel;
class Sst;

namespace blocks {

QLabel *text(const QString &value, const QFont &font, const QColor &colour, QWidget *parent = nullptr);
// A block title in the label style with an optional element at its end.
QWidget *title(const StatsLook &look, const QString &text, QWidget *trailing = nullptr);
// A fixed-width label and its value; none for a missing or empty value.
QWidget *row(const StatsLook &look, const QString &label, const std::optional<QString> &value,
             std::optional<QColor> colour = std::nullopt, const QString &key = QString());
// A tappable text in the accent colour (the tertiary colour and no action when disabled).
QWidget *link(const StatsLook &look, const QString &text, std::function<void()> onTap, bool enabled, const QString &key,
              QWidget *trailing = nullptr);
// Turns a link on or off in place: its action, its colour and its focus.
void setLinkEnabled(QWidget *link, const StatsLook &look, bool enabled);
QWidget *separator(const StatsLook &look);

} // namespace blocks

} // namespace stats
