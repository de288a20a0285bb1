#pragma once

#include "app/kit/T.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace snippets {

// A command or its output on the field colour: a hairline edge, corner radius 6, 10 inside.
class CodeBox final : public QWidget {
public:
    explicit CodeBox(QWidget *content, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kit::T::line(), 1));
        painter.setBrush(kit::T::field());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

} // namespace snippets
