#pragma once

#include "mobile/kit/Ws.h"

#include <QWidget>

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
// session name as the server gave it (already cleaned by the caller).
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

} // namespace mobile
