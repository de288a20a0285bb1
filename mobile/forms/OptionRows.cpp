#include "mobile/forms/OptionRows.h"

#include "app/forms/service/ConnectionFields.h"
#include "data/vault/SshSettings.h"
#include "l10n/gen/Texts.h"
#include "mobile/forms/HostFormTexts.h"
#include "mobile/forms/HostSettingsPages.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/ValueRow.h"

namespace mobile::forms {

namespace {

QVariant variant(const std::optional<QString> &value) { return value ? QVariant(*value) : followValue(); }
std::optional<QString> text(const QVariant &value)
{
    return isFollow(value) ? std::nullopt : std::optional<QString>(value.toString());
}

// One option row over a text field of the SSH settings.
struct RowSpec {
    QString key;
    QString label;
    QString title;
    QString footer;
    std::optional<QString> vault::SshSettings::*field;
    std::function<QString(const QString &)> name; // a value's label
    QString fallback;                             // the default shown
    std::vector<Option> options;                  // after the follow option
    QString followKey;
    std::optional<QString> inherited;
    bool tappable = true;
};

QWidget *row(RowSpec spec, vault::SshSettings &ssh, const HostFormTexts &texts, const OptionPick &pick)
{
    const std::optional<QString> own = ssh.*spec.field;
    const QString follow = spec.inherited ? texts.fromGroup(spec.name(*spec.inherited)) : spec.fallback;
    const QString shown = own ? spec.name(*own) : follow;
    std::function<void()> tap;
    if (spec.tappable && pick)
        tap = [spec, follow, own, pick, settings = &ssh] {
            std::vector<Option> options;
            options.push_back({followValue(), follow, nullptr, spec.followKey});
            for (const Option &option : spec.options) options.push_back(option);
            pick(
                spec.title, variant(own), std::move(options),
                [settings, field = spec.field](const QVariant &value) { settings->*field = text(value); }, spec.footer);
        };
    auto *view = new ValueRow(spec.label,
                              {.value = shown, .onTap = std::move(tap), .chevron = spec.tappable, .key = spec.key});
    view->setObjectName(spec.key);
    return view;
}

std::vector<Option> plain(const QStringList &values, const QString &keyPrefix)
{
    std::vector<Option> out;
    for (const QString &value : values) out.push_back({value, value, nullptr, keyPrefix + value});
    return out;
}

} // namespace

QVariant followValue() { return QVariant(QString()); }

bool isFollow(const QVariant &value)
{
    return !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

const QStringList &OptionRows::termTypes()
{
    static const QStringList values{"xterm-256color", "xterm", "xterm-16color", "screen-256color",
                                    "tmux-256color",  "vt100", "vt220",         "linux",
                                    "ansi",           "dumb"};
    return values;
}

const QStringList &OptionRows::charsets()
{
    static const QStringList values{"UTF-8",      "ISO-8859-1",   "ISO-8859-15",  "Windows-1252", "CP850",   "CP437",
                                    "ISO-8859-2", "Windows-1250", "Windows-1251", "ISO-8859-5",   "KOI8-R",  "KOI8-U",
                                    "CP866",      "Shift_JIS",    "EUC-JP",       "EUC-KR",       "GB18030", "Big5"};
    return values;
}

QString OptionRows::predictName(const QString &language, const std::optional<QString> &value)
{
    const HostFormTexts texts(language);
    if (value == QStringLiteral("always")) return texts.t("predictAlways");
    if (value == QStringLiteral("never")) return texts.t("predictNever");
    return texts.t("predictAdaptive");
}

QWidget *OptionRows::codeAgentRow(const QString &language, const QString &prefix, vault::SshSettings &ssh,
                                  const std::optional<QString> &inherited, const OptionPick &pick)
{
    const HostFormTexts texts(language);
    const bool groupAgent = inherited && *inherited != QLatin1String("none");
    std::vector<Option> options;
    if (groupAgent) options.push_back({QStringLiteral("none"), texts.t("none"), nullptr, "code-agent-none"});
    for (const char *id : {"claude", "codex", "gemini", "opencode"})
        options.push_back({QString::fromLatin1(id), HostSettingsPages::codeAgentName(QString::fromLatin1(id)), nullptr,
                           QStringLiteral("code-agent-") + QString::fromLatin1(id)});
    RowSpec spec{.key = prefix + QStringLiteral("-code-agent"),
                 .label = texts.t("codeAgent"),
                 .title = texts.t("codeAgent"),
                 .footer = texts.t("agentStartNote"),
                 .field = &vault::SshSettings::codeAgent,
                 .name =
                     [language](const QString &value) {
                         return HostSettingsPages::codeAgentSummary(language, value, std::nullopt);
                     },
                 .fallback = texts.t("none"),
                 .options = std::move(options),
                 .followKey = QStringLiteral("code-agent-follow"),
                 .inherited = groupAgent ? inherited : std::nullopt};
    return row(std::move(spec), ssh, texts, pick);
}

QWidget *OptionRows::termTypeRow(const QString &language, const QString &prefix, vault::SshSettings &ssh,
                                 const std::optional<QString> &inherited, const OptionPick &pick)
{
    const HostFormTexts texts(language);
    const l10n::P4 p4(language);
    RowSpec spec{.key = prefix + QStringLiteral("-term-type"),
                 .label = p4.termType(),
                 .title = p4.termType(),
                 .footer = p4.termTypeNote(),
                 .field = &vault::SshSettings::termType,
                 .name = [](const QString &value) { return value; },
                 .fallback = QStringLiteral("xterm-256color"),
                 .options = plain(termTypes(), QStringLiteral("term-")),
                 .followKey = QStringLiteral("term-follow"),
                 .inherited = inherited};
    return row(std::move(spec), ssh, texts, pick);
}

QWidget *OptionRows::charsetRow(const QString &language, const QString &prefix, vault::SshSettings &ssh,
                                const std::optional<QString> &inherited, const OptionPick &pick, bool moshOn)
{
    const HostFormTexts texts(language);
    RowSpec spec{.key = prefix + QStringLiteral("-charset"),
                 .label = texts.t("charset"),
                 .title = texts.t("charset"),
                 .footer = texts.t("charsetNote"),
                 .field = &vault::SshSettings::charset,
                 .name = [](const QString &value) { return value; },
                 .fallback = QStringLiteral("UTF-8"),
                 .options = plain(charsets(), QStringLiteral("charset-")),
                 .followKey = QStringLiteral("charset-follow"),
                 .inherited = inherited,
                 .tappable = !moshOn};
    return row(std::move(spec), ssh, texts, pick);
}

QWidget *OptionRows::kexRow(const QString &language, const QString &prefix, vault::SshSettings &ssh,
                            const std::optional<QString> &inherited, const OptionPick &pick)
{
    const HostFormTexts texts(language);
    const l10n::P4 p4(language);
    RowSpec spec{.key = prefix + QStringLiteral("-kex"),
                 .label = p4.kexLabel(),
                 .title = p4.kexLabel(),
                 .footer = p4.kexNote(),
                 .field = &vault::SshSettings::kex,
                 .name = [p4](const QString &value) { return ::forms::ConnectionFields::kexName(p4, value); },
                 .fallback = p4.kexPrefer(),
                 .options = {{QStringLiteral("prefer"), p4.kexPrefer(), nullptr, QStringLiteral("kex-prefer")},
                             {QStringLiteral("require"), p4.kexRequire(), nullptr, QStringLiteral("kex-require")},
                             {QStringLiteral("classic"), p4.kexClassic(), nullptr, QStringLiteral("kex-classic")}},
                 .followKey = QStringLiteral("kex-follow"),
                 .inherited = inherited};
    return row(std::move(spec), ssh, texts, pick);
}

QWidget *OptionRows::predictRow(const QString &language, const QString &prefix, vault::SshSettings &ssh,
                                const std::optional<QString> &inherited, const OptionPick &pick)
{
    const HostFormTexts texts(language);
    RowSpec spec{
        .key = prefix + QStringLiteral("-mosh-predict"),
        .label = texts.t("localEcho"),
        .title = texts.t("localEcho"),
        .footer = {},
        .field = &vault::SshSettings::moshPredict,
        .name = [language](const QString &value) { return predictName(language, value); },
        .fallback = texts.t("predictAdaptive"),
        .options = {{QStringLiteral("adaptive"), texts.t("predictAdaptive"), nullptr,
                     QStringLiteral("predict-adaptive")},
                    {QStringLiteral("always"), texts.t("predictAlways"), nullptr, QStringLiteral("predict-always")},
                    {QStringLiteral("never"), texts.t("predictNever"), nullptr, QStringLiteral("predict-never")}},
        .followKey = QStringLiteral("predict-follow"),
        .inherited = inherited};
    return row(std::move(spec), ssh, texts, pick);
}

} // namespace mobile::forms
