#pragma once

#include "app/kit/AnyIcon.h"
#include "mobile/kit/PhonePress.h"

#include <QMargins>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace mobile {

enum class PhoneButtonKind { filled, tinted };

// The main action button of phone screens. Filled: the amber gradient with a soft shadow;
// tinted: a translucent accent tint with a thin edge. No action makes it disabled (tertiary
// content; the filled kind then draws only the fill colour); busy shows a spinner and disables
// it. While pressed it scales to 0.97 (90 ms down, 420 ms back; no motion when reduced).
class PhoneButton final : public PhonePress {
    Q_OBJECT

public:
    struct Options {
        std::optional<kit::AnyIcon::Source> icon;
        bool busy = false;
        PhoneButtonKind kind = PhoneButtonKind::filled;
        int height = 50;
        bool expand = true;
        std::optional<QMargins> padding;
        QString semanticLabel;
        QString key;
    };

    PhoneButton(const QString &label, std::function<void()> onPressed, Options options, QWidget *parent = nullptr);
    PhoneButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr)
        : PhoneButton(label, std::move(onPressed), Options{}, parent)
    { }

    void setBusy(bool busy);
    bool busy() const { return _options.busy; }
    bool actionable() const { return bool(_onPressed) && !_options.busy; }
    double radius() const { return _options.height >= 46 ? 10 : 8; }
    double scale() const { return _scale; }
    QColor contentColour() const;
    // The fill drawn now: the gradient's top colour, the plain fill or the tint.
    QColor fillColour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;
    void changeEvent(QEvent *event) override;

private:
    void pressChanged(bool down);

    std::function<void()> _onPressed;
    Options _options;
    double _scale = 1.0;
    double _spin = 0;
    QVariantAnimation *_press = nullptr;
    QVariantAnimation *_spinner = nullptr;
};

// A full-width action row: accent, danger when destructive, tertiary without an action; an
// optional icon (or a spinner while busy), the label on up to two lines, and a detail at the end.
class ActionRow final : public PhonePress {
    Q_OBJECT

public:
    struct Options {
        QString detail;
        bool destructive = false;
        bool centered = false;
        bool busy = false;
        std::optional<kit::AnyIcon::Source> icon;
        QString key;
    };

    ActionRow(const QString &label, std::function<void()> onPressed, Options options, QWidget *parent = nullptr);
    ActionRow(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr)
        : ActionRow(label, std::move(onPressed), Options{}, parent)
    { }
    QColor rowColour() const;
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    Options _options;
};

// Paints a small activity spinner of a radius at a turn (0..1) in a colour.
void paintSpinner(QPainter &painter, const QPointF &centre, double radius, double turn, const QColor &colour);

} // namespace mobile
