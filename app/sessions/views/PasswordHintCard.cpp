#include "app/sessions/views/PasswordHintCard.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/service/PasswordAnswer.h"
#include "app/sessions/service/PromptTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

QString cardStyle()
{
    return QStringLiteral("QFrame#mac-pw-hint { background: %1; border: 1px solid %2; border-radius: 8px; }"
                          "QLabel { color: %3; background: transparent; }"
                          "QPushButton { color: %4; background: transparent; border: 1px solid %4; border-radius: 5px;"
                          " padding: 3px 10px; }"
                          "QPushButton:hover { background: %5; }"
                          "QToolButton { color: %6; background: transparent; border: none; padding: 2px; }")
        .arg(kit::T::raised().name(), kit::T::line().name(), kit::T::text().name(), kit::T::amber().name(),
             kit::T::pressed().name(QColor::HexArgb), kit::T::textMuted().name());
}

} // namespace

QCoro::Task<AskedPassword> askTerminalPassword(QWidget *context, QString title, QString note, bool canSave,
                                               QString language)
{
    if (!context) co_return std::nullopt;
    const PromptTexts t(language);
    // 400 wide with the card's sides; the field's focus glow has its room beside it.
    constexpr int width = 352;
    auto *content = new QWidget;
    content->setFixedWidth(width + 2 * kit::FocusGlow::room);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    kit::Field::Options fieldOptions;
    fieldOptions.hint = t.t(QStringLiteral("hint"));
    fieldOptions.secret = true;
    fieldOptions.autofocus = true;
    auto *field = new kit::Field(fieldOptions);
    field->setObjectName(QStringLiteral("pw-ask-field"));
    layout->addWidget(field);
    QPointer<kit::Switch> remember;
    if (canSave) {
        layout->addSpacing(7);
        auto flips = std::make_shared<QPointer<kit::Switch>>();
        auto *row = new kit::ToggleRow(
            t.t(QStringLiteral("remember")), QString(), true,
            [flips](bool value) {
                if (*flips) (*flips)->setValue(value);
            },
            QStringLiteral("pw-ask-remember"));
        row->setContentsMargins(kit::FocusGlow::room, 0, kit::FocusGlow::room, 0);
        remember = row->toggle();
        *flips = remember;
        layout->addWidget(row);
    }
    layout->addSpacing(7);
    auto *noteLabel = new kit::KitLabel(note, kit::T::font(12), &kit::T::textMuted);
    noteLabel->setObjectName(QStringLiteral("pw-ask-note"));
    noteLabel->setWordWrap(true);
    noteLabel->setContentsMargins(kit::FocusGlow::room, 0, kit::FocusGlow::room, 0);
    layout->addWidget(noteLabel);

    auto *cancel = new kit::FlatButton(t.t(QStringLiteral("cancel")), nullptr);
    cancel->setObjectName(QStringLiteral("pw-ask-cancel"));
    auto *enter = new kit::PrimaryButton(t.t(QStringLiteral("enter")), nullptr);
    enter->setObjectName(QStringLiteral("pw-ask-enter"));
    // The answer as [password, remember]; the field is emptied once it is read, without a change
    // signal: that would take Enter's action away while it runs.
    const auto answer = [field, remember] {
        const QVariantList value{field->text(), bool(remember && remember->value())};
        const QSignalBlocker quiet(field->editor());
        field->setText(QString());
        return value;
    };
    const auto submit = [enter, field, answer] {
        if (!field->text().isEmpty()) kit::closeDialogWith(enter, answer());
    };
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    // Enter is enabled only while there is something to send.
    QObject::connect(field->editor(), &QLineEdit::textChanged, enter, [enter, submit](const QString &text) {
        enter->setOnPressed(text.isEmpty() ? kit::ButtonFrame::Action() : kit::ButtonFrame::Action(submit));
    });
    QObject::connect(field, &kit::Field::submitted, enter, submit);
    auto *card = new kit::DialogCard(QStringLiteral("🔑  ") + title, content, {cancel, enter});
    card->setObjectName(QStringLiteral("pw-ask"));
    card->title()->setObjectName(QStringLiteral("pw-ask-title"));
    kit::ModalOptions options;
    // The card keeps one question at a time itself.
    options.guard = false;
    const auto closed = co_await kit::openDialog(context, card, options);
    if (!closed || closed->typeId() != QMetaType::QVariantList) co_return std::nullopt;
    const QVariantList value = closed->toList();
    if (value.size() != 2 || value[0].toString().isEmpty()) co_return std::nullopt;
    co_return std::pair(value[0].toString(), value[1].toBool());
}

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
    _icon->setObjectName(QStringLiteral("mac-pw-hint-icon"));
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
        kit::followStyleSheet(_icon, [] { return QStringLiteral("color: %1;").arg(kit::T::danger().name()); });
        _text->setText(t.t(QStringLiteral("refused")));
        _button->setText(t.t(QStringLiteral("update")));
        _button->setObjectName(QStringLiteral("mac-pw-hint-update"));
    } else {
        _icon->setText(QStringLiteral("🔑"));
        kit::followStyleSheet(_icon, [] { return QString(); });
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

QCoro::Task<void> PasswordHintCard::askAndType()
{
    const auto host = _watch.host();
    const auto question = _watch.question();
    const auto key = _watch.promptKey();
    if (!_watch.shown() || !question || !host || !key || _asking) co_return;
    const bool save = canSave();
    const QString title = passwordAskTitle(_watch, _language);
    _asking = true;
    AskedPassword answer;
    if (ask) {
        answer = ask(title, note(save), save);
    } else {
        QPointer<PasswordHintCard> self(this);
        QWidget *context = window();
        const QString shownNote = note(save);
        answer = co_await askTerminalPassword(context, title, shownNote, save, _language);
        // The pane may have gone while the question was open.
        if (!self) co_return;
    }
    _asking = false;
    if (!answer || answer->first.isEmpty()) co_return;
    if (!typeAskedPassword(_data, _watch, key, answer->first, answer->second && save)) {
        Q_EMIT toast(PromptTexts(_language).t(QStringLiteral("gone")));
        co_return;
    }
    rebuild();
}

} // namespace app
