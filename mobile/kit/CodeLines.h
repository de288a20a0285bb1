#pragma once

#include "mobile/kit/Ws.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace mobile {

// A command or script of the phone kit in the monospace face: each of its lines wraps on its own,
// at most a number of lines are shown and the last one then ends in an ellipsis. Control and
// bidi characters of the text are not shown. Its height follows its width.
class CodeLines final : public QWidget {
public:
    // lineHeight is the height of one line in pixels.
    CodeLines(QString text, int maxLines, const RoleColor &colour, double lineHeight, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    // The lines shown at a width.
    QStringList shownLines(int width) const;
    // The face: 13 pixels, monospace.
    static QFont font();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    int _maxLines;
    RoleColor _colour;
    double _lineHeight;
};

} // namespace mobile
