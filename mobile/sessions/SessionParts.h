#pragma once

#include "mobile/kit/Ws.h"

#include "mobile/kit/PhonePress.h"

#include <QWidget>

#include <functional>

namespace mobile {

// A Material icon in a role colour, resolved when painted so it follows the frame's brightness.
class RoleIcon final : public QWidget {
    Q_OBJECT

public:
    RoleIcon(char32_t icon, const RoleColor &colour, int size, QWidget *parent = nullptr);
    const RoleColor &colour() const { return _colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t _icon;
    RoleColor _colour;
    int _size;
};

// Monospaced text in a role colour, wrapped anywhere and cut to a number of lines: a command or a
// session name as the server gave it (already cleaned by the caller). With no line limit (0) the
// text keeps its own lines unwrapped and is as wide as its longest line, for a sideways scroller.
class MonoText final : public QWidget {
    Q_OBJECT

public:
    MonoText(const QString &text, double size, int weight, const RoleColor &colour, int maxLines,
             QWidget *parent = nullptr);
    const QString &text() const { return _text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    QFont _font;
    RoleColor _colour;
    int _maxLines;
};

// One segment of a SegmentedChoice, keyed "{key}-{label}".
class Segment final : public PhonePress {
    Q_OBJECT

public:
    Segment(const QString &label, bool chosen, const QString &key, QWidget *parent = nullptr);
    bool chosen() const { return _chosen; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    QString _label;
    bool _chosen;
};

// A segmented control: equal segments on a fill track, the chosen one raised. Choosing another
// segment calls `onChoose` with its index; without it the control is shown disabled.
class SegmentedChoice final : public QWidget {
    Q_OBJECT

public:
    SegmentedChoice(const QStringList &labels, int chosen, std::function<void(int)> onChoose, const QString &key,
                    QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace mobile
