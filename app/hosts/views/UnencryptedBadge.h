#pragma once

#include <QString>
#include <QWidget>

class QPainter;

namespace hosts {

// "Unencrypted" with an open lock, in the warning colour: shown beside every telnet host, on the
// desktop's tiles and in the phone's host form.
class UnencryptedBadge final : public QWidget {
    Q_OBJECT

public:
    explicit UnencryptedBadge(const QString &language, QWidget *parent = nullptr);
    QString text() const { return _text; }
    QSize sizeHint() const override;
    // The badge drawn into a box, as painted lists show it: its width for a text, and the paint.
    static double widthFor(const QString &text);
    static void paint(QPainter &p, const QRectF &box, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
};

} // namespace hosts
