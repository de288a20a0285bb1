#pragma once

#include "app/kit/AnyIcon.h"
#include "app/kit/T.h"

#include <QAbstractButton>
#include <QMargins>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace kit {

// The press frame of every desktop button: tone, fill, border, glows, the hover lift and the
// press shrink, the busy spinner and the focus ring. It is enabled while it has an action and is
// not busy; a disabled frame is drawn faded. The content is an icon and a label, or whatever a
// content painter draws in the foreground colour.
class ButtonFrame : public QAbstractButton {
    Q_OBJECT

public:
    using Action = std::function<void()>;
    using ContentPainter = std::function<void(QPainter &, const QRectF &, const QColor &)>;

    ButtonFrame(ButtonTone tone, Action onPressed, double height, QWidget *parent = nullptr);

    ButtonTone tone() const { return _tone; }
    void setTone(ButtonTone tone);
    void setOnPressed(Action onPressed);
    bool hasAction() const { return bool(_onPressed); }
    void setBusy(bool busy);
    bool busy() const { return _busy; }
    void setExpand(bool expand);
    void setPadding(QMarginsF padding);
    void setFill(std::optional<QColor> fill);
    void setForeground(std::optional<QColor> foreground);
    // A fill or foreground read from its tokens when painted, so it follows a switch of theme.
    void setFill(ColourRole fill);
    void setForeground(ColourRole foreground);
    // Fixed corners (the halves of a split button): no lift, no shrink, no minimum width.
    void setCorners(double topLeft, double topRight, double bottomRight, double bottomLeft);
    void setLabel(const QString &label, std::optional<AnyIcon::Source> icon, double fontSize = 13, int weight = 600);
    void setContentPainter(ContentPainter painter, QSizeF contentSize);
    void setSemanticLabel(const QString &label);
    // The platform's high-contrast setting strengthens the borders.
    static void setHighContrast(bool on);

    // The interaction state as the look reads it (only while enabled).
    bool hovered() const;
    bool pressed() const;
    bool focusShown() const;
    double cornerRadius() const;
    QColor foregroundColour() const;
    double lift() const { return _lift; }
    double scale() const { return _scale; }
    // The opacity the frame is drawn at: faded without an action, full while busy.
    double drawnOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refreshEnabled();
    void animateMotion();
    void paintFrame(QPainter &painter, const QRectF &box) const;
    void paintContent(QPainter &painter, const QRectF &box) const;
    QSizeF contentSize() const;

    ButtonTone _tone;
    Action _onPressed;
    double _height;
    bool _busy = false;
    bool _expand = false;
    QMarginsF _padding;
    ColourRole _fill;
    ColourRole _foreground;
    std::optional<std::array<double, 4>> _corners;
    QString _label;
    std::optional<AnyIcon::Source> _icon;
    double _fontSize = 13;
    int _weight = 600;
    ContentPainter _contentPainter;
    QSizeF _customSize;
    bool _hover = false;
    double _lift = 0;
    double _scale = 1;
    double _spin = 0;
    QVariantAnimation *_motion;
    QVariantAnimation *_spinner;
};

// The main action of a surface: the amber primary tone, or the danger tone when given the
// palette's danger colour.
class PrimaryButton final : public ButtonFrame {
    Q_OBJECT

public:
    PrimaryButton(const QString &label, Action onPressed, QWidget *parent = nullptr);
    PrimaryButton(const QString &label, Action onPressed, std::optional<QColor> colour,
                  std::optional<AnyIcon::Source> icon = std::nullopt, double height = 32, bool expand = false,
                  QWidget *parent = nullptr);
};

// A quieter button: ghost without a colour, primary for amber, secondary otherwise (screens pass
// `line` for a plain secondary button).
class FlatButton final : public ButtonFrame {
    Q_OBJECT

public:
    // The colours are tokens read when painted (as `&T::danger`), so they follow a switch of theme;
    // the tone is chosen from the colour in force when the button is made.
    struct Options {
        std::optional<AnyIcon::Source> icon;
        ColourRole colour;
        ColourRole foreground;
        double height = 32;
        std::optional<ButtonTone> tone;
        bool busy = false;
    };
    FlatButton(const QString &label, Action onPressed, QWidget *parent = nullptr);
    FlatButton(const QString &label, Action onPressed, const Options &options, QWidget *parent = nullptr);

    static ButtonTone toneFor(const Options &options);
    // A quiet button whose label and icon take a colour.
    static Options tinted(ColourRole foreground)
    {
        Options options;
        options.foreground = std::move(foreground);
        return options;
    }
};

// A primary button with a menu arrow joined to its right.
class SplitButton final : public QWidget {
    Q_OBJECT

public:
    SplitButton(const QString &label, std::optional<AnyIcon::Source> icon, ButtonFrame::Action onPressed,
                std::function<void(QWidget *arrow)> onMenu, const QString &menuTooltip, const QString &menuKey,
                double height = 32, QWidget *parent = nullptr);

    ButtonFrame *main() const { return _main; }
    ButtonFrame *arrow() const { return _arrow; }

private:
    ButtonFrame *_main;
    ButtonFrame *_arrow;
};

// Radius for a button of a height: 10 from 38, 8 from 28, 6 above 22, else 5.
double buttonRadiusFor(double height);

} // namespace kit
