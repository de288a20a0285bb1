#pragma once

#include "app/kit/AnyIcon.h"
#include "mobile/kit/PhoneButton.h"

#include <QPointer>
#include <QWidget>

namespace mobile {

// A page of plain text on the page colour, centred: a glyph, a title, a line and an optional
// action button under them. The shells use it for empty states.
class NoticePage final : public QWidget {
    Q_OBJECT

public:
    NoticePage(kit::AnyIcon::Source glyph, QString title, QString text, QWidget *parent = nullptr);

    // The button takes the space under the text; the page owns it.
    void setAction(PhoneButton *button);
    PhoneButton *action() const { return _action; }
    const QString &title() const { return _title; }
    const QString &text() const { return _text; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double textWidth() const;
    double titleHeight() const;
    double textHeight() const;
    double contentHeight() const;
    QRectF content() const;
    void place();

    kit::AnyIcon::Source _glyph;
    QString _title;
    QString _text;
    QPointer<PhoneButton> _action;
};

} // namespace mobile
