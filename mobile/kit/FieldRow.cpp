#include "mobile/kit/FieldRow.h"

#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <cmath>

namespace mobile {

namespace {

constexpr int kMinimumHeight = 57; // 44 under the desktop page scale
const QChar kNarrowSpace(0x202F);

class EyeButton final : public PhonePress {
public:
    explicit EyeButton(QWidget *parent) : PhonePress(QStringLiteral("field-eye"), parent)
    {
        setHighlight(false);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(40, 44);
    }
    bool shown = false;

protected:
    void paintContent(QPainter &p) override
    {
        phoneicon::paint(p, shown ? phoneicon::visibilityOff : phoneicon::visibility, rect(), 20,
                         Ws::tertiary.resolve(this));
    }
};

} // namespace

FieldRow::FieldRow(const QString &label, const QString &value, std::function<void(const QString &)> onChanged,
                   Options options, QWidget *parent)
    : QWidget(parent), _label(label), _value(value), _onChanged(std::move(onChanged)), _options(std::move(options)),
      _hidden(_options.secret)
{
    if (!_options.key.isEmpty()) setObjectName(_options.key);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(kMinimumHeight);
    _secret = std::make_unique<kit::SavedSecretText>(value, _options.secret, _options.revealer);
    _labelView = new TextBlock(label, Ws::body, Ws::label, 1, 0, Qt::AlignLeft, this);
    _edit = new QLineEdit(_secret->text(), this);
    _edit->setObjectName(QStringLiteral("field-edit"));
    // The label is painted beside the field: a screen reader hears it as the field's name.
    _edit->setAccessibleName(label);
    plainTextInput(_edit, _options.secret);
    if (!_options.placeholder.isEmpty()) _edit->setPlaceholderText(_options.placeholder + kNarrowSpace);
    QFont font = Ws::body.font();
    if (_options.monospace) {
        font = kit::T::monoFont(15);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    }
    _edit->setFont(font);
    followRoles(_edit, {{QPalette::Text, Ws::secondary}, {QPalette::PlaceholderText, Ws::placeholder}});
    if (_options.keyboard == Keyboard::number)
        _edit->setInputMethodHints(_edit->inputMethodHints() | Qt::ImhDigitsOnly);
    if (_options.keyboard == Keyboard::email)
        _edit->setInputMethodHints(_edit->inputMethodHints() | Qt::ImhEmailCharactersOnly);
    if (_options.keyboard == Keyboard::url)
        _edit->setInputMethodHints(_edit->inputMethodHints() | Qt::ImhUrlCharactersOnly);
    _edit->installEventFilter(this);
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        _secret->edited(text);
        if (_onChanged) _onChanged(text);
        place();
    });
    connect(_edit, &QLineEdit::returnPressed, this, [this] {
        if (_options.onSubmitted) _options.onSubmitted(_edit->text());
    });
    if (_options.secret) {
        auto *eye = new EyeButton(this);
        _eye = eye;
        connect(eye, &QAbstractButton::clicked, this, [this, eye] {
            if (_secret->reveal()) {
                _edit->setText(_secret->text());
                _edit->setCursorPosition(int(_edit->text().size()));
            }
            _hidden = !_hidden;
            eye->shown = !_hidden;
            applyHidden();
            eye->update();
        });
    }
    if (_options.leading) _options.leading->setParent(this);
    if (_options.trailing) _options.trailing->setParent(this);
    applyHidden();
    if (_options.autofocus) _edit->setFocus(Qt::OtherFocusReason);
}

FieldRow::~FieldRow()
{
    // A secret leaves nothing behind in the field's buffer or its undo history.
    if (_options.secret) {
        _edit->clear();
        _secret->wipe();
    }
}

void FieldRow::applyHidden()
{
    _edit->setEchoMode(_hidden ? QLineEdit::Password : QLineEdit::Normal);
    // The row counts as sensitive while a secret shows in clear.
    setProperty("qvSensitive", _options.secret && !_hidden);
}

void FieldRow::setValue(const QString &value)
{
    const QString old = _value;
    _value = value;
    if (_secret->update(old, value)) {
        _edit->setText(_secret->text());
        place();
    }
}

bool FieldRow::stacks(double width) const
{
    const QFont font = Ws::body.font();
    const double label = PhoneText::measure(_label, font);
    const double room = width - 32 - (_options.secret ? 40 : 0) - (_options.trailing ? 40 : 0) -
        (_options.leading ? 40 : 0) - 12;
    const double placeholder = _options.placeholder.isEmpty() ? 0 : PhoneText::measure(_options.placeholder, font);
    const QString text = _edit->text();
    const double value = text.isEmpty() ? 0 : PhoneText::measure(text, font);
    const double content = room > 0 ? std::clamp(std::max(placeholder, value), 0.0, 0.6 * room) : 0.0;
    return content + label > room || label > 0.55 * room;
}

int FieldRow::heightForWidth(int width) const
{
    if (!stacks(width)) return kMinimumHeight;
    return std::max(kMinimumHeight,
                    10 + int(std::ceil(Ws::footnote.lineSpacing())) + 2 + _edit->sizeHint().height() + 10);
}

QSize FieldRow::sizeHint() const { return {320, heightForWidth(320)}; }

void FieldRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void FieldRow::place()
{
    const bool stacked = width() > 0 && stacks(width());
    if (stacked != _stacked) {
        _stacked = stacked;
        updateGeometry();
    }
    const int endPad = (_options.secret || _options.trailing) ? 4 : 18;
    int x = 16;
    int right = width() - endPad;
    if (_options.trailing) {
        const QSize hint = _options.trailing->sizeHint();
        right -= hint.width();
        _options.trailing->setGeometry(right, (height() - hint.height()) / 2, hint.width(), hint.height());
    }
    if (_eye) {
        right -= _eye->width();
        _eye->move(right, (height() - _eye->height()) / 2);
    }
    if (_options.leading) {
        const QSize hint = _options.leading->sizeHint();
        _options.leading->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
        x += hint.width() + 12;
    }
    const int editHeight = _edit->sizeHint().height();
    if (_stacked) {
        _labelView->setStyleFor(Ws::footnote, Ws::secondary);
        const int labelHeight = int(std::ceil(Ws::footnote.lineSpacing()));
        _labelView->setGeometry(x, 10, right - x, labelHeight);
        _edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        _edit->setGeometry(x, 10 + labelHeight + 2, right - x, editHeight);
    } else {
        _labelView->setStyleFor(Ws::body, Ws::label);
        const int labelWidth = int(std::ceil(PhoneText::measure(_label, Ws::body.font()))) + 1;
        const int labelHeight = int(std::ceil(Ws::body.lineSpacing()));
        _labelView->setGeometry(x, (height() - labelHeight) / 2, std::min(labelWidth, std::max(0, right - x)),
                                labelHeight);
        const int editX = x + labelWidth + 12;
        _edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        _edit->setGeometry(editX, (height() - editHeight) / 2, std::max(0, right - editX), editHeight);
    }
}

void FieldRow::mousePressEvent(QMouseEvent *event)
{
    _edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool FieldRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && event->type() == QEvent::FocusIn && _secret->reveal()) {
        _edit->setText(_secret->text());
        place();
        // After the field's own focus handling, which selects all on Tab: caret at the end.
        QTimer::singleShot(0, _edit, [edit = _edit] {
            edit->deselect();
            edit->setCursorPosition(int(edit->text().size()));
        });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mobile
