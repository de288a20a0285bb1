#pragma once

#include "app/kit/AnyIcon.h"
#include "mobile/kit/Ws.h"

#include <QWidget>

class QVariantAnimation;

namespace mobile::files {

// A small activity indicator turning once a second while shown.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *_turn;
    double _at = 0;
};

// An icon in a role colour resolved when painted, so it follows the appearance in force.
class RoleIcon final : public QWidget {
    Q_OBJECT

public:
    RoleIcon(kit::AnyIcon::Source icon, double size, RoleColor colour, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    kit::AnyIcon::Source _icon;
    double _size;
    RoleColor _colour;
};

} // namespace mobile::files

#include <qcoro/qcorotask.h>

namespace mobile {
class FittedSheet;
}

namespace mobile::files {

// Completes once the sheet has finished or is gone without finishing (destroyed with its window),
// so nobody waits for ever on a sheet that never reports.
QCoro::Task<void> untilClosed(FittedSheet *sheet);

} // namespace mobile::files
