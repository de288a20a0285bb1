#include "app/sessions/views/PasswordHintCard.h"

#include "app/kit/Field.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/prompts/PasswordAnswer.h"
#include "app/sessions/prompts/PromptTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

QString cardStyle()
{
    const bool light = kit::T::isLight();
    return QStringLiteral("QFrame#mac-pw-hint { background: %1; border: 1px solid %2; border-radius: 8px; }"
                          "QLabel { color: %3; background: transparent; }"
                          "QPushButton { color: %4; background: transparent; border: 1px solid %4; border-radius: 5px;"
                          " padding: 3px 10px; }"
                          "QPushButton:hover { background: %5; }"
                          "QToolButton { color: %6; background: transparent; border: none; padding: 2px; }")
        .arg(light ? QStringLiteral("#ffffff") : QStringLiteral("#26262b"), kit::T::line().name(),
             kit::T::text().name(), kit::T::amber().name(), kit::T::pressed().name(QColor::HexArgb),
             kit::T::textMuted().name());
}

} // namespace

PasswordAskDialog::PasswordAskDialog(const QString &title, const QString &note, bool canSave, const QString &language,
                                     QWidget *parent)
    : QDialog(parent)
{
    const PromptTexts t(language);
    setObjectName(QStringLiteral("pw-ask"));
    setModal(true);
    setFixedWidth(400);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("🔑  ") + title, this);
    heading->setObjectName(QStringLiteral("pw-ask-title"));
    heading->setFont(kit::T::font(15, 600));
    layout->addWidget(heading);
    kit::Field::Options field;
    field.hint = t.t(QStringLiteral("hint"));
    field.secret = true;
    field.autofocus = true;
    _field = new kit::Field(field, this);
    _field->setObjectName(QStringLiteral("pw-ask-field"));
    layout->addWidget(_field);
    if (canSave) {
        _remember = new QCheckBox(t.t(QStringLiteral("remember")), this);
        _remember->setObjectName(QStringLiteral("pw-ask-remember"));
        _remember->setChecked(true);
        layout->addWidget(_remember);
    }
    auto *noteLabel = new QLabel(note, this);
    noteLabel->setObjectName(QStringLiteral("pw-ask-note"));
    noteLabel->setWordWrap(true);
    noteLabel->setFont(kit::T::font(12));
    layout->addWidget(noteLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(t.t(QStringLiteral("cancel")), this);
    cancel->setObjectName(QStringLiteral("pw-ask-cancel"));
    _enter = new QPushButton(t.t(QStringLiteral("enter")), this);
    _enter->setObjectName(QStringLiteral("pw-ask-enter"));
    _enter->setDefault(true);
    _enter->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(_enter);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_enter, &QPushButton::clicked, this, [this] {
        if (!_field->text().isEmpty()) accept();
    });
    connect(_field->editor(), &QLineEdit::textChanged, this,
            [this](const QString &text) { _enter->setEnabled(!text.isEmpty()); });
    connect(_field, &kit::Field::submitted, _enter, &QPushButton::click);
}

QString PasswordAskDialog::password() const { return _field->text(); }
bool PasswordAskDialog::remember() const { return _remember && _remember->isChecked(); }

PasswordHintCard::PasswordHintCard(vault::AppData &data, std::function<std::shared_ptr<vault::Host>()> host,
                                   QString language, QWidget *parent, std::function<bool()> leftHost)
    : QFrame(parent), _data(data), _language(std::move(language)), _watch(data, std::move(host), std::move(leftHost))
{
    setObjectName(QStringLiteral("mac-pw-hint"));
    // A small card in the pane's corner, as wide as its contents.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(8);
    _icon = new QLabel(this);
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("mac-pw-hint-text"));
    _text->setFont(kit::T::font(13));
    _button = new QPushButton(this);
    _button->setFont(kit::T::font(12, 500));
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("mac-pw-hint-close"));
    _close->setText(QStringLiteral("✕"));
    row->addWidget(_icon);
    row->addWidget(_text);
    row->addWidget(_button);
    row->addWidget(_close);
    connect(_close, &QToolButton::clicked, this, [this] { _watch.hidePrompt(); });
    connect(_button, &QPushButton::clicked, this, [this] {
        if (!_watch.refusedBefore() && _watch.savedAnswer()) _watch.typeSaved();
        else askAndType();
    });
    connect(&_watch, &PasswordPromptWatch::shownChanged, this, [this] { rebuild(); });
    rebuild();
}

void PasswordHintCard::rebuild()
{
    kit::followStyleSheet(this, &cardStyle);
    const PromptTexts t(_language);
    _close->setToolTip(t.t(QStringLiteral("close")));
    const auto host = _watch.host();
    if (!wanted()) {
        hide();
        return;
    }
    if (_watch.refusedBefore()) {
        _icon->setText(QStringLiteral("⚠"));
        _icon->setStyleSheet(QStringLiteral("color: #e5484d;"));
        _text->setText(t.t(QStringLiteral("refused")));
        _button->setText(t.t(QStringLiteral("update")));
        _button->setObjectName(QStringLiteral("mac-pw-hint-update"));
    } else {
        _icon->setText(QStringLiteral("🔑"));
        _icon->setStyleSheet(QString());
        _text->setText(t.passwordAsked());
        if (_watch.savedAnswer()) {
            _button->setText(t.t(QStringLiteral("saved"), {{QStringLiteral("host"), host->title(_language)}}));
            _button->setObjectName(QStringLiteral("mac-pw-hint-saved"));
        } else {
            _button->setText(t.t(QStringLiteral("ask")));
            _button->setObjectName(QStringLiteral("mac-pw-hint-ask"));
        }
    }
    adjustSize();
    show();
    raise();
}

bool PasswordHintCard::wanted() const { return _watch.shown() && _watch.host() && _watch.question(); }

void PasswordHintCard::setLanguage(const QString &language)
{
    if (language == _language) return;
    _language = language;
    rebuild();
}

bool PasswordHintCard::canSave() const { return passwordCanSave(_data, _watch); }

QString PasswordHintCard::note(bool save) const { return passwordAskNote(_watch, save, _language); }

void PasswordHintCard::askAndType()
{
    const auto host = _watch.host();
    const auto question = _watch.question();
    const auto key = _watch.promptKey();
    if (!_watch.shown() || !question || !host || !key || _asking) return;
    const bool save = canSave();
    const QString title = passwordAskTitle(_watch, _language);
    _asking = true;
    std::optional<std::pair<QString, bool>> answer;
    if (ask) {
        answer = ask(title, note(save), save);
    } else {
        QPointer<PasswordHintCard> self(this);
        PasswordAskDialog dialog(title, note(save), save, _language, window());
        if (dialog.exec() == QDialog::Accepted) answer = std::pair(dialog.password(), dialog.remember());
        if (!self) return;
    }
    _asking = false;
    if (!answer || answer->first.isEmpty()) return;
    if (!typeAskedPassword(_data, _watch, key, answer->first, answer->second && save)) {
        Q_EMIT toast(PromptTexts(_language).t(QStringLiteral("gone")));
        return;
    }
    rebuild();
}

} // namespace app
