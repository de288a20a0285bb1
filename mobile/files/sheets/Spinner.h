#pragma once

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

} // namespace mobile::files
