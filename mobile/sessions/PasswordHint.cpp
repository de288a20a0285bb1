#include "mobile/sessions/PasswordHint.h"

#include "app/sessions/service/PasswordAnswer.h"
#include "app/sessions/service/PromptTexts.h"
#include "data/vault/Host.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/TextBlock.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace mobile {

namespace {

constexpr char32_t keyIcon = 0xe0da;
constexpr char32_t hintWarningGlyph = 0xe002;

// The language of the widget's locale, as the phone kit's texts take it.
QString languageOf(const QWidget *widget)
{
    return QLocale::languageToCode((widget ? widget->locale() : QLocale()).language());
}

} // namespace

PasswordHint::PasswordHint(vault::AppData &data, std::function<std::shared_ptr<vault::Host>()> host, QWidget *parent)
    : QWidget(parent), ask(askPhonePassword), _data(data), _watch(data, std::move(host))
{
    setObjectName(QStringLiteral("pw-hint"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(12, 6, 12, 6);
    _row->setSpacing(10);
    connect(&_watch, &app::PasswordPromptWatch::shownChanged, this, &PasswordHint::rebuild, Qt::QueuedConnection);
    connect(&_watch, &app::PasswordPromptWatch::passwordTyped, this, [] { Haptic::light(); });
    rebuild();
}

void PasswordHint::rebuild()
{
    while (QLayoutItem *item = _row->takeAt(0)) {
        if (QWidget *w = item->widget()) w->deleteLater();
        delete item;
    }
    const app::PasswordHint state = app::passwordHint(_watch);
    if (state == app::PasswordHint::none) {
        hide();
        return;
    }
    PhoneButton::Options o;
    o.kind = PhoneButtonKind::tinted;
    o.height = 36;
    o.expand = false;
    const QString language = languageOf(this);
    const app::PromptTexts t(language);
    QString label;
    std::function<void()> action = [this] { askAndType(); };
    switch (state) {
    case app::PasswordHint::refused: {
        auto *line = new TextBlock(t.t(QStringLiteral("refused")), Ws::footnote, Ws::warning, 2);
        line->setObjectName(QStringLiteral("pw-hint-refused"));
        _row->addWidget(line, 1);
        label = t.t(QStringLiteral("update"));
        o.key = QStringLiteral("pw-hint-update");
        o.icon = kit::AnyIcon::Source(hintWarningGlyph);
        break;
    }
    case app::PasswordHint::saved:
        label = t.t(QStringLiteral("saved"), {{QStringLiteral("host"), _watch.host()->title(language)}});
        o.key = QStringLiteral("pw-hint-saved");
        o.icon = kit::AnyIcon::Source(keyIcon);
        action = [this] { _watch.typeSaved(); };
        break;
    default:
        label = t.t(QStringLiteral("ask"));
        o.key = QStringLiteral("pw-hint-ask");
        o.icon = kit::AnyIcon::Source(keyIcon);
        break;
    }
    auto *chip = new PhoneButton(label, std::move(action), o);
    chip->setObjectName(o.key);
    if (state != app::PasswordHint::refused) _row->addStretch(1);
    _row->addWidget(chip);
    show();
    raise();
}

QCoro::Task<void> PasswordHint::askAndType()
{
    const auto key = _watch.promptKey();
    if (app::passwordHint(_watch) == app::PasswordHint::none || !key || _asking || !ask) co_return;
    const bool save = app::passwordCanSave(_data, _watch);
    const QString language = languageOf(this);
    const QString title = app::passwordAskTitle(_watch, language);
    const QString note = app::passwordAskNote(_watch, save, language);
    QPointer<PasswordHint> self(this);
    _asking = true;
    const Answer answer = co_await ask(this, title, note, save);
    if (!self) co_return;
    _asking = false;
    if (!answer || answer->first.isEmpty()) co_return;
    if (!app::typeAskedPassword(_data, _watch, key, answer->first, answer->second && save)) {
        ToastRequest toast;
        toast.text = app::PromptTexts(language).t(QStringLiteral("gone"));
        PhoneToast::show(this, std::move(toast));
        co_return;
    }
    rebuild();
}

QCoro::Task<PasswordHint::Answer> askPhonePassword(QWidget *context, QString title, QString note, bool canSave)
{
    QPointer<QWidget> view(context);
    const app::PromptTexts t(languageOf(context));
    auto *alert = new TextAlert(title, t.t(QStringLiteral("hint")), {}, t.t(QStringLiteral("enter")),
                                [empty = t.t(QStringLiteral("empty"))](const QString &text) -> std::optional<QString> {
                                    if (text.isEmpty()) return empty;
                                    return std::nullopt;
                                });
    alert->field()->setEchoMode(QLineEdit::Password);
    auto *overlay = PhoneOverlay::open(context, alert, PhoneOverlay::Placement::centre);
    overlay->setEnterAction([alert] { alert->submit(); });
    alert->field()->setFocus(Qt::OtherFocusReason);
    QPointer<PhoneOverlay> guard(overlay);
    QVariant value;
    if (guard && !guard->isFinished()) value = co_await qCoro(overlay, &PhoneOverlay::finished);
    if (!value.isValid() || !view) co_return std::nullopt;
    QString password = value.toString();
    bool keep = false;
    if (canSave) {
        auto *box = new AlertBox(
            t.t(QStringLiteral("saveAsk")), note,
            {AlertAction::closingWith(t.t(QStringLiteral("typeOnly")), false, QStringLiteral("pw-type-only")),
             AlertAction::closingWith(t.t(QStringLiteral("save")), true, QStringLiteral("pw-save"), true)});
        const QVariant chosen = co_await PhoneDialogs::openAlert(view, box);
        // Cancelling the second question still types the password, unsaved.
        keep = chosen.isValid() && chosen.toBool();
    }
    co_return std::pair(password, keep);
}

} // namespace mobile
