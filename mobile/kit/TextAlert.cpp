#include "mobile/kit/TextAlert.h"

#include "mobile/kit/AlertBox.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneTexts.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace mobile {

TextAlert::TextAlert(const QString &title, const QString &placeholder, const QString &initial,
                     const QString &acceptLabel, Validate validate, QWidget *parent)
    : QWidget(parent), _validate(std::move(validate))
{
    setObjectName(QStringLiteral("text-alert"));
    const PhoneTexts &texts = PhoneTexts::of(parent);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _field = new QLineEdit(initial);
    _field->setObjectName(QStringLiteral("alert-field"));
    _field->setPlaceholderText(placeholder);
    _field->setFont(Ws::body.font());
    _field->setTextMargins(12, 10, 12, 10);
    plainTextInput(_field, false);
    _frame = new FieldFrame(_field);
    column->addWidget(_frame);
    _problem = new QLabel;
    _problem->setObjectName(QStringLiteral("alert-problem"));
    _problem->setTextFormat(Qt::PlainText);
    _problem->setWordWrap(true);
    _problem->setFont(Ws::footnote.font());
    _problem->hide();
    column->addWidget(_problem);

    std::vector<AlertAction> actions;
    actions.push_back(AlertAction::closingWith(texts.cancel, {}));
    actions.push_back(AlertAction{acceptLabel.isEmpty() ? texts.continueLabel : acceptLabel,
                                  [this](AlertBox &) { submit(); }, QStringLiteral("alert-accept"), true, false});
    _box = new AlertBox(title, content, std::move(actions), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_box);
    setFocusProxy(_field);
    connect(_field, &QLineEdit::textEdited, this, [this] {
        if (_problem->isHidden()) return;
        _problem->hide();
        _frame->setError(false);
        refit();
    });
    followRoles(_field, {{QPalette::Text, Ws::label}, {QPalette::PlaceholderText, Ws::placeholder}});
    followRoles(_problem, {{QPalette::WindowText, Ws::danger}});
}

QSize TextAlert::sizeHint() const { return _box->sizeHint(); }

void TextAlert::refit()
{
    _box->layout()->activate();
    updateGeometry();
    if (auto *overlay = PhoneOverlay::of(this)) overlay->refit();
}

void TextAlert::submit()
{
    const QString text = _field->text();
    if (_validate) {
        if (const auto problem = _validate(text)) {
            _problem->setText(*problem);
            _problem->show();
            _frame->setError(true);
            refit();
            return;
        }
    }
    _box->close(text);
}

} // namespace mobile
