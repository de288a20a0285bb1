#include "mobile/forms/HostSettingsPages.h"

#include "app/forms/service/ConnectionFields.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/TerminalLook.h"
#include "app/themes/ThemeViews.h"
#include "data/vault/AppData.h"
#include "data/vault/Inherited.h"
#include "data/vault/Snippet.h"
#include "mobile/forms/HostFormTexts.h"
#include "mobile/forms/OptionRows.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"

namespace mobile::forms {

namespace {

QStringList names(const vault::EnvVars &vars)
{
    QStringList out;
    for (const auto &entry : vars.entries()) out << entry.first;
    return out;
}

bool namesAgent(const std::optional<QString> &value) { return value && *value != QLatin1String("none"); }

void push(QWidget *context, QWidget *page)
{
    if (PhoneNavigator *navigator = PhoneNavigator::of(context)) navigator->push(page);
    else delete page;
}

} // namespace

QString HostSettingsPages::codeAgentName(const QString &value)
{
    static const std::pair<const char *, const char *> known[] = {
        {"claude", "Claude Code"}, {"codex", "Codex"}, {"gemini", "Gemini CLI"}, {"opencode", "OpenCode"}};
    for (const auto &[id, name] : known)
        if (value == QLatin1String(id)) return QString::fromLatin1(name);
    return value;
}

QString HostSettingsPages::snippetName(const vault::Snippet &snippet)
{
    return snippet.label.isEmpty() ? snippet.script : snippet.label;
}

QString HostSettingsPages::envSummary(const QString &language, const std::optional<vault::EnvVars> &own,
                                      const vault::EnvVars &inherited)
{
    const HostFormTexts texts(language);
    if (own && !own->isEmpty()) return names(*own).join(QStringLiteral(", "));
    if (inherited.isEmpty()) return texts.t("none");
    return texts.fromGroup(names(inherited).join(QStringLiteral(", ")));
}

QString HostSettingsPages::startupSummary(const QString &language, const vault::AppData &data,
                                          const std::optional<QString> &ownId,
                                          const std::shared_ptr<vault::Snippet> &inherited)
{
    const HostFormTexts texts(language);
    if (const auto own = data.snippet(ownId)) return snippetName(*own);
    if (!inherited) return texts.t("none");
    return texts.fromGroup(snippetName(*inherited));
}

QString HostSettingsPages::codeAgentSummary(const QString &language, const std::optional<QString> &own,
                                            const std::optional<QString> &inherited)
{
    const HostFormTexts texts(language);
    if (namesAgent(own)) return codeAgentName(*own);
    if (!own && namesAgent(inherited)) return texts.fromGroup(codeAgentName(*inherited));
    return texts.t("none");
}

QString HostSettingsPages::proxyRowSummary(const QString &language, const vault::SshSettings &own,
                                           const vault::Inherited &inherited)
{
    const HostFormTexts texts(language);
    if (own.proxy) return ::forms::ConnectionFields::proxyKindName(language, own.proxy->kind);
    if (const auto group = inherited.proxy(); group && group->kind != vault::ProxyKind::none)
        return texts.fromGroup(::forms::ConnectionFields::proxyKindName(language, group->kind));
    return texts.t("direct");
}

QString HostSettingsPages::chainSummary(const QString &language, const vault::AppData &data,
                                        const std::optional<QStringList> &own,
                                        const std::optional<QStringList> &inherited)
{
    const HostFormTexts texts(language);
    const vault::Inherited names(data, std::nullopt);
    if (own && !own->isEmpty()) return names.chainNames(*own);
    if (!own && inherited && !inherited->isEmpty()) return texts.fromGroup(names.chainNames(*inherited));
    return texts.t("direct");
}

QString HostSettingsPages::agentSummary(const QString &language, const vault::SshSettings &own,
                                        const vault::Inherited &inherited)
{
    const HostFormTexts texts(language);
    const auto group = inherited.agentForwarding();
    if (!own.agentForwarding && group) return texts.fromGroup(::forms::ConnectionFields::onOff(language, *group));
    return ::forms::ConnectionFields::onOff(language, own.agentForwarding.value_or(group.value_or(false)));
}

QWidget *HostSettingsPages::switchRow(const QString &key, const QString &label, std::function<void(bool)> changed,
                                      bool value)
{
    auto *toggle = new HapticSwitch(value, std::move(changed), Ws::switchOn.on(false), key + QStringLiteral("-switch"));
    auto *tile = new Tile({.title = new TextBlock(label, Ws::body, Ws::label, 2), .trailing = toggle, .key = key});
    tile->setObjectName(key);
    return tile;
}

void HostSettingsPages::pushStartupPicker(QWidget *context, app::OpenVault &vault,
                                          std::shared_ptr<vault::Snippet> inherited,
                                          std::function<void(std::optional<QString>)> changed,
                                          std::optional<QString> current, std::optional<QString> vaultId)
{
    const HostFormTexts texts(vault.language());
    std::vector<Option> options;
    options.push_back({followValue(), inherited ? texts.fromGroup(snippetName(*inherited)) : texts.t("none"), nullptr,
                       QStringLiteral("startup-none")});
    for (const auto &snippet : vault.data().snippets)
        if (!snippet->trashedAt && snippet->vaultId == vaultId)
            options.push_back({snippet->id, snippetName(*snippet), nullptr, QStringLiteral("startup-") + snippet->id});
    push(context,
         new OptionsPage(
             texts.t("startup"), current ? QVariant(*current) : followValue(), std::move(options),
             [changed = std::move(changed)](const QVariant &value) {
                 changed(isFollow(value) ? std::nullopt : std::optional<QString>(value.toString()));
             },
             texts.t("back"), texts.t("startupNote")));
}

terminal::TerminalTheme HostSettingsPages::swatchTheme(const app::TerminalLook &look,
                                                       const std::optional<QString> &name)
{
    if (name)
        for (const auto &theme : look.themes())
            if (theme.name == *name) return theme;
    return look.theme();
}

QWidget *HostSettingsPages::swatchFor(const app::TerminalLook &look, const std::optional<QString> &name)
{
    return new themes::ThemeSwatch(swatchTheme(look, name));
}

void HostSettingsPages::pushThemePicker(QWidget *context, app::Uses<app::OpenVault, app::TerminalLook> services,
                                        std::optional<QString> inherited,
                                        std::function<void(std::optional<QString>)> changed,
                                        std::optional<QString> current)
{
    app::TerminalLook &look = services;
    const HostFormTexts texts(services.get<app::OpenVault>().language());
    std::vector<Option> options;
    options.push_back({followValue(), inherited ? texts.fromGroup(*inherited) : texts.t("appTheme"),
                       swatchFor(look, inherited), QStringLiteral("theme-follow")});
    for (const auto &theme : look.themes())
        options.push_back(
            {theme.name, theme.name, new themes::ThemeSwatch(theme), QStringLiteral("theme-") + theme.name});
    push(context,
         new OptionsPage(
             texts.t("theme"), current ? QVariant(*current) : followValue(), std::move(options),
             [changed = std::move(changed)](const QVariant &value) {
                 changed(isFollow(value) ? std::nullopt : std::optional<QString>(value.toString()));
             },
             texts.t("back"), texts.t("themeNote")));
}

} // namespace mobile::forms
