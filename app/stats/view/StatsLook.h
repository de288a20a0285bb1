#pragma once

// The colours and sizes of one look of the stats panel (desktop or phone), the load colour rule
// every bar and the CPU graph follow, and the percentage text.

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QWidget;

namespace stats {

struct StatsLook {
    QColor label, secondary, tertiary, accent, fill, separator, warning, danger;
    int inset = 12;
    double body = 13;
    double note = 11.5;
    bool phone = false;

    // Read from the tokens in force where the panel is (the phone's brightness at its frame).
    static StatsLook make(bool phone, const QWidget *context);
    // Danger from 0.9, warning from 0.8, the accent below.
    QColor loadColour(double fraction) const;
    QFont labelFont() const;
    QFont valueFont() const;
    QFont noteFont() const;
};

// "42%" (halves away from zero), "–" for a value that is not a number.
QString pct(double fraction);
// A process's share of the processors in percent: one decimal below 10 ("9.5%", and 9.96 gives
// "10.0%"), none from 10 ("12%"); "–" when the server gave none.
QString processCpu(const std::optional<double> &percent);

} // namespace stats
