#include "mobile/forms/FormPickers.h"

#include "app/assistant/views/OsBadge.h"
#include "app/connections/views/NearbySheet.h"
#include "app/forms/service/HostFormParts.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "data/vault/HostSettings.h"
#include "data/vault/OsChoice.h"
#include "l10n/gen/Texts.h"
#include "mobile/forms/GroupPicker.h"
#include "mobile/forms/LoginKeyPicker.h"
#include "mobile/forms/PagesKit.h"
#include "mobile/forms/PagesTexts.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetBar.h"

#include <QPointer>

#include <memory>

namespace mobile::forms {

namespace {

void push(QWidget *context, QWidget *page)
{
    if (PhoneNavigator *navigator = PhoneNavigator::of(context)) navigator->push(page);
    else delete page;
}

Environment environmentOf(const std::optional<QString> &name)
{
    if (name == QLatin1String("production")) return Environment::production;
    if (name == QLatin1String("staging")) return Environment::staging;
    if (name == QLatin1String("development")) return Environment::development;
    return Environment::none;
}

QString environmentName(Environment e, const PagesTexts &t)
{
    switch (e) {
    case Environment::production:
        return t.t("production");
    case Environment::staging:
        return t.t("staging");
    case Environment::development:
        return t.t("development");
    case Environment::none:
        break;
    }
    return t.t("none");
}

} // namespace

QString keyName(const vault::AppData &data, const QString &language, const std::optional<QString> &keyId)
{
    const auto key = data.key(keyId);
    if (key && !key->label.isEmpty()) return key->label;
    return PagesTexts(language).t("unnamedKey");
}

void pickKey(QWidget *context, app::OpenVault &app, const KeyChoice &choice,
             std::function<void(std::optional<QString>)> keyChosen, std::function<void(QString)> loginChosen)
{
    const QString language = app.language();
    const PagesTexts t(language);
    const vault::AppData &data = app.data();
    LoginKeyPicker::Choices c;
    c.title = choice.keyMode ? t.t("key") : t.t("savedLogin");
    c.noneLabel = !choice.keyMode ? t.t("typedHere")
        : choice.ownLogin         ? t.t("none")
                                  : ::forms::HostFormParts::noKeyLabel(language, data, choice.inherited);
    if (choice.keyMode)
        for (const auto &key : data.keys)
            if (key->vaultId == choice.vaultId)
                c.keys.emplace_back(key->id, key->label.isEmpty() ? t.t("unnamedKey") : key->label);
    for (const auto &login : vault::HostSettings::savedLogins(data, choice.vaultId))
        c.logins.emplace_back(login->id, vault::HostSettings::loginTitle(*login));
    c.keyId = choice.keyId;
    c.loginId = choice.loginId;
    push(context, new LoginKeyPicker(language, std::move(c), std::move(keyChosen), std::move(loginChosen)));
}

void pickGroup(QWidget *context, app::OpenVault &app, std::optional<QString> vaultId, std::optional<QString> groupId,
               std::function<void(std::optional<QString>)> chosen)
{
    push(context,
         new GroupPicker(app.data(), app.language(), std::move(vaultId), std::move(groupId), std::move(chosen)));
}

void pickSystem(QWidget *context, app::OpenVault &app, std::optional<QString> osChoice,
                std::optional<vault::ServerOs> detected, std::function<void(std::optional<QString>)> chosen)
{
    const QString language = app.language();
    std::vector<Option> options;
    // Each choice shows its system's mark; the automatic entry and "other" the server glyph.
    const auto icon = [](const std::optional<vault::OsChoice> &choice) {
        // The colour is read where the icon stands, once it stands somewhere.
        auto at = std::make_shared<QPointer<QWidget>>();
        auto *view = new ::assistant::OsChoiceIcon(
            choice, [at] { return Ws::secondary.resolve(*at); }, 20);
        *at = view;
        return view;
    };
    options.push_back({QVariant(), vault::OsChoice::osChoiceLabel(language, std::nullopt, detected), icon(std::nullopt),
                       QStringLiteral("os-auto")});
    for (const auto &choice : vault::OsChoice::all())
        options.push_back({choice.id, choice.labelIn(language), icon(choice), QStringLiteral("os-") + choice.id});
    // The automatic choice carries no value; the page checks it through a marker value.
    const QString autoMark = QStringLiteral("\x01auto");
    options.front().value = autoMark;
    push(context,
         new OptionsPage(
             vault::OsChoice::osChoiceText(language, QStringLiteral("field")),
             osChoice ? QVariant(*osChoice) : QVariant(autoMark), std::move(options),
             [chosen, autoMark](const QVariant &value) {
                 const QString id = value.toString();
                 chosen(id == autoMark ? std::nullopt : std::optional<QString>(id));
             },
             PagesTexts(language).t("back"), vault::OsChoice::osChoiceText(language, QStringLiteral("hint"))));
}

std::optional<QString> inheritedEnvironment(const vault::AppData &data, const std::optional<QString> &groupId)
{
    for (const auto &group : data.ancestors(groupId))
        if (group->environment && environmentOf(group->environment) != Environment::none) return group->environment;
    return std::nullopt;
}

void pickEnvironment(QWidget *context, app::OpenVault &app, std::optional<QString> groupId,
                     std::optional<QString> environment, std::function<void(std::optional<QString>)> chosen)
{
    const QString language = app.language();
    const PagesTexts t(language);
    const Environment inherited = environmentOf(inheritedEnvironment(app.data(), groupId));
    const QString followMark = QStringLiteral("\x01follow");
    std::vector<Option> options;
    options.push_back(
        {followMark, inherited == Environment::none ? t.t("none") : t.fromGroup(environmentName(inherited, t)),
         new EnvironmentSquare(inherited, 28, kit::AnyIcon::Source(icons::server)), QStringLiteral("env-none")});
    for (const auto e : {Environment::production, Environment::staging, Environment::development}) {
        const QString name = e == Environment::production ? QStringLiteral("production")
            : e == Environment::staging                   ? QStringLiteral("staging")
                                                          : QStringLiteral("development");
        options.push_back({name, environmentName(e, t),
                           new EnvironmentSquare(e, 28, kit::AnyIcon::Source(icons::server)),
                           QStringLiteral("env-") + name});
    }
    const bool own = environmentOf(environment) != Environment::none;
    push(context,
         new OptionsPage(
             t.t("environment"), own ? QVariant(*environment) : QVariant(followMark), std::move(options),
             [chosen, followMark](const QVariant &value) {
                 const QString name = value.toString();
                 chosen(name == followMark ? std::nullopt : std::optional<QString>(name));
             },
             t.t("back")));
}

QString vaultLabel(app::OpenVault &app, const std::optional<QString> &vaultId)
{
    const PagesTexts t(app.language());
    for (const auto &vault : app.data().vaults()) {
        const bool match = vault.isPersonal() ? !vaultId || *vaultId == vault.id : vaultId == vault.id;
        if (match) return vault.isPersonal() ? t.t("personal") : vault.name;
    }
    return {};
}

void pickVault(QWidget *context, app::OpenVault &app, std::optional<QString> vaultId,
               std::function<void(std::optional<QString>)> chosen)
{
    const PagesTexts t(app.language());
    std::vector<Option> options;
    for (const auto &vault : app.data().writableVaults())
        options.push_back({vault.isPersonal() ? QString() : vault.id, vault.isPersonal() ? t.t("personal") : vault.name,
                           nullptr,
                           QStringLiteral("vault-") + (vault.isPersonal() ? QStringLiteral("personal") : vault.id)});
    push(context,
         new OptionsPage(
             t.t("vault"), QVariant(vaultId.value_or(QString())), std::move(options),
             [chosen](const QVariant &value) {
                 const QString id = value.toString();
                 chosen(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
             },
             t.t("back")));
}

void findNearby(QWidget *context, app::OpenVault &app, std::function<void(FoundDevice)> chosen)
{
    const l10n::P4 p4(app.language());
    auto sheetPointer = std::make_shared<QPointer<FittedSheet>>();
    const auto navBar = [p4, sheetPointer](QWidget *, std::function<void()> again, bool scanning) -> QWidget * {
        return new SheetBar(p4.nearbyTitle(),
                            {.onCancel =
                                 [sheetPointer] {
                                     if (*sheetPointer) (*sheetPointer)->close();
                                 },
                             .onDone = scanning ? std::function<void()>() : std::move(again),
                             .doneLabel = p4.nearbyAgain(),
                             .cancelLabel = PagesTexts(p4.language()).t("cancel"),
                             .cancelKey = QStringLiteral("nearby-cancel"),
                             .doneKey = QStringLiteral("nearby-again")});
    };
    auto *nearby = new connections::NearbySheet(app.language(), navBar);
    FittedSheet *sheet = FittedSheet::open(context, nearby);
    *sheetPointer = sheet;
    QObject::connect(nearby, &connections::NearbySheet::picked, sheet,
                     [sheetPointer, chosen](const connections::NearbyDevice &device) {
                         const FoundDevice found{device.name, device.host, device.port};
                         if (*sheetPointer) (*sheetPointer)->close();
                         if (chosen) chosen(found);
                     });
}

} // namespace mobile::forms
