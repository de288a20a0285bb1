#pragma once

#include "app/kit/ThemeFollow.h"

#include <QTimer>
#include <QWidget>

namespace kit {

// A thin line that a bar sweeps across, again and again, while a request runs. While idle the
// line shows its track or nothing at all.
class SweepLine final : public QWidget {
public:
    enum class Idle { track, blank };

    SweepLine(ColourRole track, ColourRole bar, Idle idle, QWidget *parent = nullptr);

    void setWorking(bool working);
    bool working() const { return _working; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColourRole _track;
    ColourRole _bar;
    Idle _idle;
    bool _working = false;
    QTimer _timer;
    int _phase = 30;
};

} // namespace kit
