#include "app/kit/Field.h"

#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextOption>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace kit {

Qt::InputMethodHints plainInputHints(bool hidden)
{
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhNoTextHandles;
    if (hidden) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoEditMenu;
    return hints;
}

FocusGlow::FocusGlow(QWidget *child, double radius, QWidget *parent)
    : QWidget(parent), _radius(radius), _fade(new QVariantAnimation(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(room, room, room, room);
    layout->addWidget(child);
    setFocusPolicy(Qt::NoFocus);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _level = v.toDouble();
        update();
    });
    connect(qApp, &QApplication::focusChanged, this, [this] { follow(); });
}

void FocusGlow::setGlowEnabled(bool enabled)
{
    _enabled = enabled;
    follow();
}

bool FocusGlow::glowing() const { return _enabled && _focused; }

void FocusGlow::follow()
{
    QWidget *focus = QApplication::focusWidget();
    const bool inside = focus && (focus == this || isAncestorOf(focus));
    const bool before = glowing();
    _focused = inside;
    if (glowing() == before) return;
    _fade->setStartValue(_level);
    _fade->setEndValue(glowing() ? 1.0 : 0.0);
    Motion::start(_fade, Motion::standard, Motion::easing());
}

void FocusGlow::paintEvent(QPaintEvent *)
{
    if (_level <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(room, room, -room, -room);
    const QColor halo = withAlpha(T::amberRing(), (T::isLight() ? 0.18 : 0.22) * _level);
    QPainterPath outer = T::shape(box.adjusted(-3, -3, 3, 3), _radius + 3);
    outer = outer.subtracted(T::shape(box, _radius));
    p.fillPath(outer, halo);
}

namespace {

// The filled, bordered box of a field; the border follows focus and error.
class FieldBox final : public QWidget {
public:
    FieldBox(Field *field, QWidget *edit) : QWidget(field), _field(field), _edit(edit)
    {
        setAttribute(Qt::WA_Hover);
        setFocusProxy(edit);
        setCursor(Qt::IBeamCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool focused = _edit->hasFocus();
        const bool error = !_field->error().isEmpty();
        const bool enabled = _edit->isEnabled();
        QColor border = enabled ? T::lineStrong() : T::line();
        double width = 1;
        if (error) {
            border = T::danger();
            width = focused ? 1.5 : 1;
        } else if (focused) {
            border = T::amberRing();
            width = 1.5;
        }
        QColor fill = T::field();
        if (underMouse() && enabled && !focused) fill = mix(fill, T::text(), 0.025);
        T::paintSurface(p, QRectF(rect()), Surface::plain(8, border, width, fill));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        _edit->setFocus(Qt::MouseFocusReason);
        event->accept();
    }

private:
    Field *_field;
    QWidget *_edit;
};

// The eye of a secret field.
class EyeToggle final : public QWidget {
public:
    EyeToggle(Field *field) : QWidget(field), _field(field)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(32, 18);
        setObjectName(QStringLiteral("field-eye"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const char32_t icon = _field->hidden() ? icons::visibilityOff : icons::visibility;
        AnyIcon::paint(p, icon, QRectF(width() / 2.0 - 7.5, height() / 2.0 - 7.5, 15, 15), T::textMuted());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint())) _field->toggleHidden();
    }

private:
    Field *_field;
};

// Paints an icon in a token colour read at paint time.
class PrefixIcon final : public QWidget {
public:
    explicit PrefixIcon(AnyIcon::Source icon, QWidget *parent) : QWidget(parent), _icon(std::move(icon))
    {
        setFixedSize(32, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        AnyIcon::paint(p, _icon, QRectF(width() / 2.0 - 7.5, height() / 2.0 - 7.5, 15, 15), T::textFaint());
    }

private:
    AnyIcon::Source _icon;
};

// A line edit whose text colours come from the tokens at paint time.
class TokenLineEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPalette p = palette();
        const QColor text = isEnabled() ? T::text() : T::textFaint();
        if (p.color(QPalette::Text) != text || p.color(QPalette::PlaceholderText) != T::textFaint()) {
            p.setColor(QPalette::Text, text);
            p.setColor(QPalette::PlaceholderText, T::textFaint());
            p.setColor(QPalette::Base, Qt::transparent);
            p.setColor(QPalette::Highlight, withAlpha(T::amber(), 0.33));
            p.setColor(QPalette::HighlightedText, text);
            QSignalBlocker block(this);
            setPalette(p);
        }
        QLineEdit::paintEvent(event);
    }
};

// A multi-line editor whose colours come from the tokens, refreshed on a palette switch.
class TokenTextArea final : public QPlainTextEdit {
public:
    TokenTextArea()
    {
        setFrameShape(QFrame::NoFrame);
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        refresh();
        connect(Appearance::instance(), &Appearance::changed, this, &TokenTextArea::refresh);
    }

private:
    void refresh()
    {
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, T::text());
        p.setColor(QPalette::PlaceholderText, T::textFaint());
        p.setColor(QPalette::Highlight, withAlpha(T::amber(), 0.33));
        p.setColor(QPalette::HighlightedText, T::text());
        setPalette(p);
    }
};

} // namespace

Field::Field(const Options &options, QWidget *parent)
    : QWidget(parent), _edit(new TokenLineEdit), _secret(options.secret), _hidden(options.secret),
      _error(options.error), _value(options.value),
      _saved(std::make_unique<SavedSecretText>(options.value, options.secret, options.revealer))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!options.label.isEmpty()) {
        auto *label = new FormLabel(options.label, this);
        label->setContentsMargins(FocusGlow::room, 0, 0, 0);
        auto *labelRow = new QHBoxLayout;
        labelRow->setContentsMargins(FocusGlow::room, 0, 0, 0);
        labelRow->addWidget(label);
        column->addLayout(labelRow);
    }

    _edit->setFrame(false);
    _edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    _edit->setFont(options.monospace ? T::monoFont(13) : T::font(13));
    _edit->setPlaceholderText(options.hint);
    // A screen reader reads the field by its label, or by the hint its label-less box shows; the
    // hint alone is gone once something is typed.
    const QString spoken = options.label.isEmpty() ? options.hint : options.label;
    _edit->setAccessibleName(spoken);
    _edit->setText(_saved->text());
    _edit->setTextMargins(0, 0, 0, 0);
    _edit->setContextMenuPolicy(options.secret ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    _edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));

    // Several lines take a plain text editor; a secret is always one line.
    if (options.maxLines > 1 && !_secret) {
        _area = new TokenTextArea;
        _area->setFont(_edit->font());
        _area->setPlaceholderText(options.hint);
        _area->setAccessibleName(spoken);
        _area->setPlainText(_saved->text());
        _area->setInputMethodHints(plainInputHints(false));
        _area->setTabChangesFocus(true);
        // Lines wrap (a word longer than the line too), so a sideways bar would only cover the
        // last line; a key or certificate has no spaces to wrap at.
        _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _area->setWordWrapMode(options.monospace ? QTextOption::WrapAnywhere
                                                 : QTextOption::WrapAtWordBoundaryOrAnywhere);
        _edit->setParent(this);
        _edit->hide();
    }
    QWidget *input = _area ? static_cast<QWidget *>(_area) : _edit;
    auto *box = new FieldBox(this, input);
    if (_area) {
        const int lines = QFontMetrics(_area->font()).lineSpacing() * options.maxLines;
        box->setFixedHeight(lines + 2 * 9 + 2);
    } else {
        box->setFixedHeight(36);
    }
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(options.prefix || options.prefixIcon ? 0 : 12, 0, 12, 0);
    row->setSpacing(0);
    if (options.prefix) row->addWidget(options.prefix);
    else if (options.prefixIcon) row->addWidget(new PrefixIcon(*options.prefixIcon, box));
    if (_area) {
        row->setContentsMargins(12, 9, 12, 9);
        row->addWidget(_area, 1);
    } else {
        row->addWidget(_edit, 1);
    }
    if (_secret) {
        _eye = new EyeToggle(this);
        row->setContentsMargins(row->contentsMargins().left(), 0, 0, 0);
        row->addWidget(_eye);
    }
    // A secret field's suffix (the forms' password generator) goes after its eye; left out, it
    // had no parent and was never shown nor deleted.
    if (options.suffix) {
        row->setContentsMargins(row->contentsMargins().left(), 0, 0, 0);
        row->addWidget(options.suffix);
    }

    _glow = new FocusGlow(box, 8, this);
    _glow->setGlowEnabled(_error.isEmpty());
    column->addWidget(_glow);

    _errorText = new ElidedText(_error, T::font(11.5), &T::danger, this);
    _errorText->setContentsMargins(0, 0, 0, 0);
    auto *errorRow = new QHBoxLayout;
    errorRow->setContentsMargins(FocusGlow::room + 12, 2, 0, 0);
    errorRow->addWidget(_errorText);
    column->addLayout(errorRow);
    _errorText->setVisible(!_error.isEmpty());

    applyHidden();
    setFocusProxy(input);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Typing replaces the mask, so the held reference no longer stands for the text.
        _saved->edited(text);
        Q_EMIT changed(text);
    });
    connect(_edit, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(_edit->text()); });
    if (_area)
        connect(_area, &QPlainTextEdit::textChanged, this, [this] {
            _saved->edited(_area->toPlainText());
            Q_EMIT changed(_area->toPlainText());
        });
    connect(qApp, &QApplication::focusChanged, this, [this, box](QWidget *, QWidget *now) {
        // A masked reference turns into its text before editing.
        if (now == _edit) revealSaved();
        box->update();
    });
    if (options.autofocus)
        QMetaObject::invokeMethod(
            input, [input] { input->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

Field::~Field()
{
    // ~QWidget moves the focus away and would call the focus handler on what is no Field any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Typed secrets do not outlive the field.
    if (_secret) {
        _edit->clear();
        _saved->wipe();
    }
}

QString Field::text() const { return _area ? _area->toPlainText() : _edit->text(); }
void Field::setText(const QString &text)
{
    _saved->edited(text);
    showSaved(false);
}

void Field::setValue(const QString &value)
{
    const QString old = std::exchange(_value, value);
    // The owner already knows the value: no change is reported back.
    if (_saved->update(old, value)) showSaved(true);
}

void Field::showSaved(bool quietly)
{
    const QString &text = _saved->text();
    if (text == this->text()) return;
    const QSignalBlocker quiet(quietly ? (_area ? static_cast<QObject *>(_area) : _edit) : nullptr);
    if (_area) _area->setPlainText(text);
    else _edit->setText(text);
}

void Field::setError(const QString &error)
{
    _error = error;
    _errorText->setText(error);
    _errorText->setVisible(!error.isEmpty());
    _glow->setGlowEnabled(error.isEmpty());
    update();
    if (auto *box = (_area ? static_cast<QWidget *>(_area) : _edit)->parentWidget()) box->update();
}

void Field::revealSaved()
{
    if (!_saved->reveal()) return;
    showSaved(true);
    _edit->setCursorPosition(int(_edit->text().size()));
}

void Field::toggleHidden()
{
    revealSaved();
    _hidden = !_hidden;
    applyHidden();
}

void Field::applyHidden()
{
    _edit->setEchoMode(_hidden ? QLineEdit::Password : QLineEdit::Normal);
    _edit->setInputMethodHints(plainInputHints(_hidden || _secret));
    setProperty("sensitive", sensitive());
    if (_eye) _eye->update();
}

} // namespace kit
