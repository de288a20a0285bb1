#pragma once

#include "app/kit/ThemeFollow.h"
#include "data/vault/OsChoice.h"
#include "data/vault/ServerOs.h"

#include <QWidget>

#include <optional>

namespace assistant {

// A server's system as a small tag: its mark from the "OsIcons" font, when the system has one,
// then its name, in one colour over a faint fill of it. Ask's system line shows it; it is one
// element for accessibility, named by the system.
class OsBadge final : public QWidget {
    Q_OBJECT

public:
    OsBadge(const vault::ServerOs &os, kit::ColourRole colour, QWidget *parent = nullptr);

    // The mark's glyph, or none.
    const std::optional<QString> &logo() const { return _logo; }
    QString name() const { return _name; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Registers the app's "OsIcons" font once; false when the build holds none.
    static bool loadFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont nameFont() const;
    QFont logoFont() const;
    int logoWidth() const;

    QString _name;
    std::optional<QString> _logo;
    kit::ColourRole _colour;
};

// The icon of a system picked by hand, as the host form's system picker shows it: the chosen
// system's mark when it has one, else the "server" glyph (also for no choice and for "other"), at
// `size` in the colour, centred in a square whose side is the size plus 8.
class OsChoiceIcon final : public QWidget {
    Q_OBJECT

public:
    OsChoiceIcon(const std::optional<vault::OsChoice> &choice, kit::ColourRole colour, double size,
                 QWidget *parent = nullptr);

    // The mark's glyph, or none when the "server" glyph stands in.
    const std::optional<QString> &logo() const { return _logo; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> _logo;
    kit::ColourRole _colour;
    double _size;
};

} // namespace assistant
