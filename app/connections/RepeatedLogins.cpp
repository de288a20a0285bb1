#include "app/connections/RepeatedLogins.h"

#include "app/connections/service/LoginsTexts.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/kit/Toast.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/HostSettings.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace connections {

namespace {

constexpr char32_t kAccountIcon = 0xe853;       // Material "account_circle"
constexpr char32_t kLoginsServerGlyph = 0xe875; // Material "dns"

void closeLoginsRoute(QWidget *inside, std::optional<QVariant> value)
{
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<kit::ModalLayer *>(w)) {
            for (const auto &route : kit::ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) {
                    if (value) route->close(*value);
                    else route->dismiss();
                    return;
                }
        }
}

// A framed box in the field colour with a line border, as the dialogs' lists use.
class Framed final : public QFrame {
public:
    Framed()
    {
        setObjectName(QStringLiteral("logins-frame"));
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kit::T::line(), 1));
        painter.setBrush(kit::T::field());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

QSet<QString> dismissedOf(const appdata::DevicePrefs &prefs)
{
    return QSet<QString>(prefs.repeatedSignInsDismissed.begin(), prefs.repeatedSignInsDismissed.end());
}

std::optional<QString> badgeOf(const vault::AppData &data, const std::optional<QString> &vaultId,
                               const LoginsTexts &texts)
{
    if (!data.hasSharedVaults()) return std::nullopt;
    const auto ref = data.vaultOf(vaultId);
    if (!ref) return std::nullopt;
    return ref->isPersonal() ? texts.t("personal") : ref->name;
}

void snack(QWidget *context, const QString &text)
{
    if (context && context->window()) new kit::Toast(context->window(), text, {});
}

// The phone's offer: its title, its text with the servers under it, and its three answers.
struct PhoneOffer {
    QString title;
    QString message;
    std::vector<mobile::SheetAction> actions;
};

PhoneOffer phoneOffer(const LoginsTexts &t, const RepeatedSignIn &repeated, const QString &name)
{
    const auto count = qint64(repeated.hosts.size());
    PhoneOffer offer;
    offer.title = repeated.saved ? t.t("offerSavedTitle", {{QStringLiteral("name"), name}})
                                 : t.count("offerSameTitle", count);
    offer.message = t.t("offerCreate");
    if (repeated.saved)
        offer.message = count == 1 ? t.t("offerUseOne")
                                   : t.t("offerUseMany", {{QStringLiteral("n"), QString::number(count)}});
    offer.message += QStringLiteral("\n\n") + signInServers(t, repeated);
    mobile::SheetAction link;
    link.label = repeated.saved ? t.t("useLogin", {{QStringLiteral("name"), name}}) : t.t("createLogin");
    link.value = int(SignInAnswer::link);
    link.bold = true;
    link.key = QStringLiteral("offer-link");
    mobile::SheetAction notNow;
    notNow.label = t.t("notNow");
    notNow.value = int(SignInAnswer::notNow);
    notNow.key = QStringLiteral("offer-not-now");
    mobile::SheetAction never;
    never.label = t.t("neverAsk");
    never.value = int(SignInAnswer::never);
    never.key = QStringLiteral("offer-never");
    offer.actions = {link, notNow, never};
    return offer;
}

} // namespace

QCoro::Task<std::optional<std::vector<SignInRow>>> askRepeatedSignIns(QWidget *context, std::vector<SignInRow> rows,
                                                                      const QString &language)
{
    const LoginsTexts t(language);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("repeated-dialog"));
    content->setFixedWidth(520);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(kit::dialogMessage(t.t(rows.empty() ? "repeatedNoneText" : "repeatedText"), 520));
    auto chosen = std::make_shared<std::vector<bool>>(rows.size(), true);
    std::vector<QWidget *> actions;
    if (rows.empty()) {
        auto *close = new kit::PrimaryButton(t.t("close"), nullptr);
        close->setObjectName(QStringLiteral("repeated-close"));
        close->setOnPressed([close] { closeLoginsRoute(close, std::nullopt); });
        actions.push_back(close);
    } else {
        auto *frame = new Framed;
        auto *list = new QVBoxLayout(frame);
        list->setContentsMargins(1, 1, 1, 1);
        list->setSpacing(0);
        auto *save = new kit::PrimaryButton(t.count("saveLogins", qint64(rows.size())), nullptr);
        save->setObjectName(QStringLiteral("repeated-save"));
        auto refreshSave = [save, chosen, t] {
            const auto count = std::count(chosen->begin(), chosen->end(), true);
            save->setLabel(t.count("saveLogins", count), std::nullopt);
            save->updateGeometry();
            save->setOnPressed(count ? kit::ButtonFrame::Action([save] { closeLoginsRoute(save, QVariant(true)); })
                                     : nullptr);
        };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i > 0) {
                auto *divider = new QFrame;
                divider->setFixedHeight(1);
                kit::followStyleSheet(
                    divider, [] { return QStringLiteral("background: %1").arg(kit::T::line().name(QColor::HexArgb)); });
                list->addWidget(divider);
            }
            auto *box = new QCheckBox;
            box->setChecked(true);
            box->setObjectName(QStringLiteral("repeated-check-") + QString::number(i));
            auto toggle = [box] { box->setChecked(!box->isChecked()); };
            auto *rowBox = new kit::HoverBox(kit::HoverBox::Actions{toggle, {}, {}, false});
            rowBox->setObjectName(QStringLiteral("repeated-row-") + QString::number(i));
            QObject::connect(box, &QCheckBox::toggled, box, [chosen, i, refreshSave](bool on) {
                (*chosen)[i] = on;
                refreshSave();
            });
            auto *inner = new QWidget;
            auto *line = new QHBoxLayout(inner);
            line->setContentsMargins(12, 9, 12, 9);
            line->setSpacing(10);
            line->addWidget(box, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(new kit::ElidedText(rows[i].title, kit::T::font(13, 700), [] { return kit::T::text(); }));
            texts->addWidget(
                new kit::ElidedText(signInRowDetail(t, rows[i]), kit::T::font(12), [] { return kit::T::textMuted(); }));
            auto *servers = new kit::KitLabel(rows[i].servers, kit::T::font(12), [] { return kit::T::textMuted(); });
            servers->setWordWrap(true);
            texts->addWidget(servers);
            line->addLayout(texts, 1);
            rowBox->setContent(inner);
            list->addWidget(rowBox);
        }
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(frame);
        scroll->setMaximumHeight(340);
        scroll->setMinimumHeight(std::min(340, frame->sizeHint().height()));
        column->addWidget(scroll);
        auto *cancel = new kit::FlatButton(t.t("cancel"), nullptr);
        cancel->setObjectName(QStringLiteral("repeated-cancel"));
        cancel->setOnPressed([cancel] { closeLoginsRoute(cancel, std::nullopt); });
        refreshSave();
        actions = {cancel, save};
    }
    auto *card = new kit::DialogCard(t.t(rows.empty() ? "repeatedNoneTitle" : "repeatedTitle"), content, actions);
    card->setObjectName(QStringLiteral("repeated-card"));
    const kit::ModalOptions options;
    const auto result = co_await kit::openDialog(context, card, options);
    if (!result || rows.empty()) co_return std::nullopt;
    std::vector<SignInRow> picked;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if ((*chosen)[i]) picked.push_back(std::move(rows[i]));
    co_return picked;
}

QCoro::Task<std::optional<std::pair<SignInAnswer, QString>>> askSignInOffer(QWidget *context,
                                                                            const RepeatedSignIn &repeated,
                                                                            const QString &name, const QString &servers,
                                                                            const QString &language)
{
    const LoginsTexts t(language);
    const auto count = qint64(repeated.hosts.size());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("offer-dialog"));
    content->setFixedWidth(440);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new kit::AnyIcon(kAccountIcon, 20, std::nullopt), 0, Qt::AlignVCenter);
    const QString title = repeated.saved ? t.t("offerSavedTitle", {{QStringLiteral("name"), name}})
                                         : t.count("offerSameTitle", count);
    auto *titleText = new kit::KitLabel(title, kit::T::font(15, 600), [] { return kit::T::text(); });
    titleText->setWordWrap(true);
    titleText->setObjectName(QStringLiteral("offer-title"));
    heading->addWidget(titleText, 1);
    column->addLayout(heading);
    QString message = t.t("offerCreate");
    if (repeated.saved)
        message = count == 1 ? t.t("offerUseOne")
                             : t.t("offerUseMany", {{QStringLiteral("n"), QString::number(count)}});
    auto *messageText = kit::dialogMessage(message, 440);
    messageText->setObjectName(QStringLiteral("offer-message"));
    column->addWidget(messageText);
    auto *frame = new Framed;
    auto *frameRow = new QHBoxLayout(frame);
    frameRow->setContentsMargins(10, 8, 10, 8);
    frameRow->setSpacing(8);
    frameRow->addWidget(new kit::AnyIcon(kLoginsServerGlyph, 16, std::nullopt), 0, Qt::AlignTop);
    auto *serverText = new kit::KitLabel(servers, kit::T::font(12.5), [] { return kit::T::textMuted(); });
    serverText->setWordWrap(true);
    serverText->setMaximumHeight(QFontMetrics(kit::T::font(12.5)).lineSpacing() * 2 + 2);
    serverText->setObjectName(QStringLiteral("offer-servers"));
    frameRow->addWidget(serverText, 1);
    column->addWidget(frame);
    auto label = std::make_shared<QString>(name);
    kit::Field *field = nullptr;
    if (!repeated.saved) {
        kit::Field::Options options;
        options.label = t.t("loginName");
        options.value = name;
        field = new kit::Field(options);
        field->setObjectName(QStringLiteral("offer-name"));
        QObject::connect(field, &kit::Field::changed, field, [label](const QString &text) { *label = text; });
        QObject::connect(field, &kit::Field::submitted, field,
                         [field](const QString &) { closeLoginsRoute(field, int(SignInAnswer::link)); });
        column->addWidget(field);
    }
    auto *never = new kit::FlatButton(t.t("neverAsk"), nullptr);
    never->setObjectName(QStringLiteral("offer-never"));
    never->setOnPressed([never] { closeLoginsRoute(never, int(SignInAnswer::never)); });
    auto *notNow = new kit::FlatButton(t.t("notNow"), nullptr);
    notNow->setObjectName(QStringLiteral("offer-not-now"));
    notNow->setOnPressed([notNow] { closeLoginsRoute(notNow, int(SignInAnswer::notNow)); });
    auto *link = new kit::PrimaryButton(
        repeated.saved ? t.t("useLogin", {{QStringLiteral("name"), name}}) : t.t("createLogin"), nullptr);
    link->setObjectName(QStringLiteral("offer-link"));
    link->setOnPressed([link] { closeLoginsRoute(link, int(SignInAnswer::link)); });
    auto *card = new kit::DialogCard(QString(), content, {never, notNow, link});
    card->setObjectName(QStringLiteral("offer-card"));
    card->title()->hide(); // the title stands after the icon, inside the content
    const kit::ModalOptions options2;
    const auto result = co_await kit::openDialog(context, card, options2);
    if (!result) co_return std::nullopt;
    const QString trimmed = label->trimmed();
    co_return std::make_pair(SignInAnswer(result->toInt()), trimmed.isEmpty() ? name : trimmed);
}

namespace {

// One row per repeated sign-in: the saved login's title, else a free name, its servers and badge.
std::vector<SignInRow> signInRows(const vault::AppData &data, const std::vector<RepeatedSignIn> &found,
                                  const LoginsTexts &t)
{
    std::vector<SignInRow> rows;
    QSet<QString> handedOut;
    for (const auto &repeated : found) {
        SignInRow row;
        row.repeated = repeated;
        row.title = repeated.saved
            ? vault::HostSettings::loginTitle(*repeated.saved)
            : freeSignInName(data, repeated.signIn, suggestedSignInName(data, repeated.signIn, t), handedOut);
        row.servers = signInServers(t, repeated);
        row.badge = badgeOf(data, repeated.signIn.vaultId, t);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The phone's list after an import: the rows as lines of the sheet's text, all saved at once.
std::pair<QString, std::vector<mobile::SheetAction>> phoneList(const LoginsTexts &t, const std::vector<SignInRow> &rows)
{
    QStringList lines{t.t("repeatedText"), QString()};
    for (const SignInRow &row : rows) lines << row.title + QStringLiteral(": ") + row.servers;
    mobile::SheetAction save;
    save.label = t.count("saveLogins", qint64(rows.size()));
    save.value = true;
    save.bold = true;
    save.key = QStringLiteral("repeated-save");
    return {lines.join(QLatin1Char('\n')), {save}};
}

} // namespace

QCoro::Task<void> showRepeatedSignInsOnPhone(QWidget *context, app::OpenVault &controller, VaultFilter vault)
{
    QPointer<QWidget> guard(context);
    app::Guarded<app::OpenVault> alive(controller);
    const LoginsTexts t(controller.language());
    const auto found = repeatedSignIns(controller.data(), dismissedOf(appdata::DevicePrefs::shared()), vault);
    if (found.empty()) co_return;
    const std::vector<SignInRow> rows = signInRows(controller.data(), found, t);
    auto [message, actions] = phoneList(t, rows);
    const QString title = t.t("repeatedTitle");
    const QVariant chosen = co_await mobile::PhoneDialogs::chooseAction(context, std::move(actions), title, message);
    if (!chosen.isValid() || !alive || !guard) co_return;
    int linked = 0;
    for (const auto &row : rows)
        if (linkSignIn(alive->data(), row.repeated, row.title)) ++linked;
    if (linked > 0) {
        mobile::ToastRequest toast;
        toast.text = t.count("loginsSaved", linked);
        mobile::PhoneToast::show(guard, toast);
    }
}

QCoro::Task<void> showRepeatedSignIns(QWidget *context, app::OpenVault &controller, bool afterImport, VaultFilter vault)
{
    QPointer<QWidget> guard(context);
    app::Guarded<app::OpenVault> alive(controller);
    auto &data = controller.data();
    const LoginsTexts t(controller.language());
    const QSet<QString> dismissed = afterImport ? dismissedOf(appdata::DevicePrefs::shared()) : QSet<QString>();
    const auto found = repeatedSignIns(data, dismissed, vault);
    if (afterImport && found.empty()) co_return;
    std::vector<SignInRow> rows = signInRows(data, found, t);
    const auto chosen = co_await askRepeatedSignIns(context, std::move(rows), t.language());
    if (!chosen || !alive) co_return;
    int linked = 0;
    for (const auto &row : *chosen)
        if (linkSignIn(alive->data(), row.repeated, row.title)) ++linked;
    if (linked > 0 && guard) snack(guard, t.count("loginsSaved", linked));
}

QCoro::Task<void> offerSavedLogin(QWidget *context, app::OpenVault &controller, std::shared_ptr<vault::Host> host)
{
    if (!host) co_return;
    QPointer<QWidget> guard(context);
    app::Guarded<app::OpenVault> alive(controller);
    auto &data = controller.data();
    const LoginsTexts t(controller.language());
    auto &prefs = appdata::DevicePrefs::shared();
    const auto offer = signInOffer(data, *host, dismissedOf(prefs));
    if (!offer) co_return;
    QSet<QString> handedOut;
    const QString name = offer->saved
        ? vault::HostSettings::loginTitle(*offer->saved)
        : freeSignInName(data, offer->signIn, suggestedSignInName(data, offer->signIn, t), handedOut);
    const auto servers = signInServers(t, *offer);
    const auto answer = co_await askSignInOffer(context, *offer, name, servers, t.language());
    if (!answer || !alive) co_return;
    const auto message = answerSignInOffer(alive->data(), prefs, *offer, answer->first, answer->second, t);
    if (message && guard) snack(guard, *message);
}

QCoro::Task<void> offerSavedLoginOnPhone(QWidget *context, app::OpenVault &controller,
                                         std::shared_ptr<vault::Host> host)
{
    if (!host) co_return;
    QPointer<QWidget> guard(context);
    app::Guarded<app::OpenVault> alive(controller);
    const LoginsTexts t(controller.language());
    auto &prefs = appdata::DevicePrefs::shared();
    const auto offer = signInOffer(controller.data(), *host, dismissedOf(prefs));
    if (!offer) co_return;
    QSet<QString> handedOut;
    const QString name = offer->saved
        ? vault::HostSettings::loginTitle(*offer->saved)
        : freeSignInName(controller.data(), offer->signIn, suggestedSignInName(controller.data(), offer->signIn, t),
                         handedOut);
    PhoneOffer sheet = phoneOffer(t, *offer, name);
    const QVariant chosen = co_await mobile::PhoneDialogs::chooseAction(context, std::move(sheet.actions), sheet.title,
                                                                        sheet.message);
    if (!chosen.isValid() || !alive || !guard) co_return;
    const auto answer = SignInAnswer(chosen.toInt());
    QString label = name;
    if (answer == SignInAnswer::link && !offer->saved) {
        // The new login's name, the suggested one to start with; an empty name keeps it.
        const QString title = t.t("loginName");
        const QString accept = t.t("createLogin");
        const auto typed = co_await mobile::PhoneDialogs::askText(guard, title, name, name, accept);
        if (!typed || !alive || !guard) co_return;
        if (!typed->trimmed().isEmpty()) label = typed->trimmed();
    }
    const auto message = answerSignInOffer(alive->data(), prefs, *offer, answer, label, t);
    if (message && guard) {
        mobile::ToastRequest toast;
        toast.text = *message;
        mobile::PhoneToast::show(guard, toast);
    }
}

} // namespace connections
