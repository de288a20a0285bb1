#include "app/forms/ConnectionBuilders.h"

#include "app/forms/FieldTexts.h"
#include "app/forms/service/ConnectionFields.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/T.h"
#include "data/vault/Host.h"
#include "data/vault/SshSettings.h"
#include "l10n/gen/Texts.h"

namespace forms {

using kit::Choice;
using Options = QList<Choice::Option>;

namespace {

QVariant optionalValue(const std::optional<bool> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant optionalValue(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }

std::optional<bool> boolOf(const QVariant &v) { return v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt; }
std::optional<QString> textOf(const QVariant &v)
{
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

Choice *choice(const QString &label, QVariant value, Options options, std::function<void(const QVariant &)> onChanged,
               const QString &key)
{
    return keyed(new Choice(label, std::move(value), std::move(options), std::move(onChanged)), key);
}

kit::Field *codeField(const QString &label, const QString &hint, const QString &value, const QString &key)
{
    kit::Field::Options options;
    options.label = label;
    options.hint = hint;
    options.value = value;
    options.monospace = true;
    return keyed(new kit::Field(options), key);
}

// Named options (value shown as its own name) after the inherit option, with the entry's own
// value added at the end when it is not among them.
Options namedOptions(const QString &inheritLabel, const QStringList &names, const std::optional<QString> &own)
{
    Options options{{QVariant(), inheritLabel}};
    for (const QString &name : names) options.append({QVariant(name), name});
    if (own && !names.contains(*own)) options.append({QVariant(*own), *own});
    return options;
}

QString agentLabel(const FieldTexts &t, const QString &agent)
{
    if (agent == QLatin1String("none")) return t.t("none");
    const QByteArray key = "agent." + agent.toUtf8();
    return FieldTexts::table().has(QString::fromUtf8(key)) ? t.t(key.constData()) : agent;
}

} // namespace

bool moshInEffect(const vault::SshSettings &settings, std::optional<bool> inherited)
{
    return settings.useMosh.value_or(inherited.value_or(false));
}

bool forwardingInEffect(const vault::SshSettings &settings, std::optional<bool> inherited)
{
    return settings.agentForwarding.value_or(inherited.value_or(false));
}

bool codeAgentInEffect(const vault::SshSettings &settings, const std::optional<QString> &inherited)
{
    const auto agent = settings.codeAgent ? settings.codeAgent : inherited;
    return agent && !agent->isEmpty() && *agent != QLatin1String("none");
}

const QStringList &charsetNames()
{
    static const QStringList names{
        QStringLiteral("UTF-8"),        QStringLiteral("ISO-8859-1"),   QStringLiteral("ISO-8859-15"),
        QStringLiteral("Windows-1252"), QStringLiteral("CP850"),        QStringLiteral("CP437"),
        QStringLiteral("ISO-8859-2"),   QStringLiteral("Windows-1250"), QStringLiteral("Windows-1251"),
        QStringLiteral("ISO-8859-5"),   QStringLiteral("KOI8-R"),       QStringLiteral("KOI8-U"),
        QStringLiteral("CP866"),        QStringLiteral("Shift_JIS"),    QStringLiteral("EUC-JP"),
        QStringLiteral("EUC-KR"),       QStringLiteral("GB18030"),      QStringLiteral("Big5")};
    return names;
}

const QStringList &terminalTypeNames()
{
    static const QStringList names{QStringLiteral("xterm-256color"), QStringLiteral("xterm"),
                                   QStringLiteral("xterm-16color"),  QStringLiteral("screen-256color"),
                                   QStringLiteral("tmux-256color"),  QStringLiteral("vt100"),
                                   QStringLiteral("vt220"),          QStringLiteral("linux"),
                                   QStringLiteral("ansi"),           QStringLiteral("dumb")};
    return names;
}

FieldList protocolFields(const QString &language, vault::Host &host, Changed changed)
{
    const FieldTexts t(language);
    using vault::HostProtocol;
    bool serial = host.protocol == HostProtocol::serial;
    if (!serial) {
        try {
            serial = ConnectionFields::serialAvailable()();
        } catch (const std::exception &) {
            serial = false;
        }
    }
    Options options{{QVariant(int(HostProtocol::ssh)), QStringLiteral("SSH")},
                    {QVariant(int(HostProtocol::telnet)), QStringLiteral("Telnet")}};
    if (serial) options.append({QVariant(int(HostProtocol::serial)), t.t("serial")});
    FieldList out;
    out.push_back(choice(
        t.t("protocol"), QVariant(int(host.protocol)), options,
        [&host, changed](const QVariant &v) {
            host.protocol = static_cast<HostProtocol>(v.toInt());
            if (changed) changed();
        },
        QStringLiteral("host-protocol")));
    if (host.protocol == HostProtocol::telnet)
        out.push_back(keyed(warningNote(t.t("telnetNote")), QStringLiteral("host-telnet-note")));
    return out;
}

FieldList moshFields(const QString &language, vault::SshSettings &settings,
                     const std::optional<QString> &inheritedCommand, std::optional<bool> inheritedMosh,
                     const std::optional<QString> &inheritedPredict, Changed changed, const QString &keyPrefix)
{
    const FieldTexts t(language);
    Options options{{QVariant(), ConnectionFields::followLabel(language, inheritedMosh)},
                    {QVariant(true), t.onOff(true)}};
    if (inheritedMosh || settings.useMosh == false) options.append({QVariant(false), t.onOff(false)});
    FieldList out;
    out.push_back(choice(
        QStringLiteral("Mosh"), optionalValue(settings.useMosh), options,
        [&settings, changed](const QVariant &v) {
            settings.useMosh = boolOf(v);
            if (changed) changed();
        },
        keyPrefix + QStringLiteral("-mosh")));
    if (!moshInEffect(settings, inheritedMosh)) return out;

    auto *command = codeField(t.t("moshCommand"),
                              inheritedCommand ? t.fromGroup(*inheritedCommand) : QStringLiteral("mosh-server"),
                              settings.moshCommand.value_or(QString()), keyPrefix + QStringLiteral("-mosh-command"));
    QObject::connect(command, &kit::Field::changed, command, [&settings, changed](const QString &text) {
        settings.moshCommand = text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
        if (changed) changed();
    });
    out.push_back(command);
    const QString inheritLabel = inheritedPredict
        ? t.fromGroup(ConnectionFields::moshPredictName(language, inheritedPredict))
        : ConnectionFields::moshPredictName(language, std::nullopt);
    Options predict{
        {QVariant(), inheritLabel},
        {QVariant(QStringLiteral("adaptive")), ConnectionFields::moshPredictName(language, QStringLiteral("adaptive"))},
        {QVariant(QStringLiteral("always")), ConnectionFields::moshPredictName(language, QStringLiteral("always"))},
        {QVariant(QStringLiteral("never")), ConnectionFields::moshPredictName(language, QStringLiteral("never"))}};
    out.push_back(choice(
        t.t("localEcho"), optionalValue(settings.moshPredict), predict,
        [&settings, changed](const QVariant &v) {
            settings.moshPredict = textOf(v);
            if (changed) changed();
        },
        keyPrefix + QStringLiteral("-mosh-predict")));
    out.push_back(keyed(note(t.t("moshPredictNote")), keyPrefix + QStringLiteral("-mosh-predict-note")));
    out.push_back(keyed(note(t.t("moshNote")), keyPrefix + QStringLiteral("-mosh-note")));
    return out;
}

FieldList agentFields(const QString &language, vault::SshSettings &settings, std::optional<bool> inheritedAllKeys,
                      std::optional<bool> inheritedConfirm, std::optional<bool> inheritedForwarding, Changed changed,
                      const QString &keyPrefix)
{
    const FieldTexts t(language);
    FieldList out;
    Options forwarding{{QVariant(), ConnectionFields::followLabel(language, inheritedForwarding)},
                       {QVariant(true), t.onOff(true)}};
    if (inheritedForwarding || settings.agentForwarding == false) forwarding.append({QVariant(false), t.onOff(false)});
    out.push_back(choice(
        t.t("agentForwarding"), optionalValue(settings.agentForwarding), forwarding,
        [&settings, changed](const QVariant &v) {
            settings.agentForwarding = boolOf(v);
            if (changed) changed();
        },
        keyPrefix + QStringLiteral("-agent")));
    const bool forwards = forwardingInEffect(settings, inheritedForwarding);
    if (forwards) {
        const QString keyOfLogin = t.t("keyOfLogin"), everyKey = t.t("everyKey");
        Options keys{
            {QVariant(), inheritedAllKeys ? t.fromGroup(*inheritedAllKeys ? everyKey : keyOfLogin) : keyOfLogin},
            {QVariant(false), keyOfLogin},
            {QVariant(true), everyKey}};
        auto *keysChoice = choice(
            t.t("keysOffered"), optionalValue(settings.agentAllKeys), keys,
            [&settings, changed](const QVariant &v) {
                settings.agentAllKeys = boolOf(v);
                if (changed) changed();
            },
            keyPrefix + QStringLiteral("-agent-keys"));
        Options confirm{{QVariant(), ConnectionFields::followLabel(language, inheritedConfirm, true)}};
        if (inheritedConfirm || settings.agentConfirm == true) confirm.append({QVariant(true), t.onOff(true)});
        confirm.append({QVariant(false), t.onOff(false)});
        auto *confirmChoice = choice(
            t.t("askBeforeUse"), optionalValue(settings.agentConfirm), confirm,
            [&settings, changed](const QVariant &v) {
                settings.agentConfirm = boolOf(v);
                if (changed) changed();
            },
            keyPrefix + QStringLiteral("-agent-confirm"));
        out.push_back(keyed(sideBySide({keysChoice, confirmChoice}), keyPrefix + QStringLiteral("-agent-row")));
        if (settings.agentAllKeys.value_or(inheritedAllKeys.value_or(false)))
            out.push_back(keyed(warningNote(t.t("allKeysNote")), keyPrefix + QStringLiteral("-agent-all-note")));
    }
    out.push_back(keyed(forwards ? warningNote(t.t("agentNote")) : note(t.t("agentNote")),
                        keyPrefix + QStringLiteral("-agent-note")));
    return out;
}

FieldList charsetFields(const QString &language, vault::SshSettings &settings,
                        const std::optional<QString> &inheritedCharset, bool moshInEffect, Changed changed,
                        const QString &keyPrefix)
{
    const FieldTexts t(language);
    const Options options = namedOptions(inheritedCharset ? t.fromGroup(*inheritedCharset) : QStringLiteral("UTF-8"),
                                         charsetNames(), settings.charset);
    std::function<void(const QVariant &)> onChanged;
    if (!moshInEffect)
        onChanged = [&settings, changed](const QVariant &v) {
            settings.charset = textOf(v);
            if (changed) changed();
        };
    FieldList out;
    out.push_back(choice(t.t("charset"), optionalValue(settings.charset), options, std::move(onChanged),
                         keyPrefix + QStringLiteral("-charset")));
    out.push_back(keyed(note(t.t(moshInEffect ? "charsetMoshNote" : "charsetNote")),
                        keyPrefix + QStringLiteral("-charset-note")));
    return out;
}

FieldList terminalTypeFields(const QString &language, vault::SshSettings &settings,
                             const std::optional<QString> &inheritedKex,
                             const std::optional<QString> &inheritedTermType, Changed changed, const QString &keyPrefix,
                             bool withKex)
{
    const FieldTexts t(language);
    const l10n::P4 p4(language);
    FieldList out;
    out.push_back(choice(
        p4.termType(), optionalValue(settings.termType),
        namedOptions(inheritedTermType ? t.fromGroup(*inheritedTermType) : QStringLiteral("xterm-256color"),
                     terminalTypeNames(), settings.termType),
        [&settings, changed](const QVariant &v) {
            settings.termType = textOf(v);
            if (changed) changed();
        },
        keyPrefix + QStringLiteral("-term-type")));
    out.push_back(keyed(note(p4.termTypeNote()), keyPrefix + QStringLiteral("-term-type-note")));
    if (!withKex) return out;
    Options kex{{QVariant(), inheritedKex ? t.fromGroup(ConnectionFields::kexName(p4, inheritedKex)) : p4.kexPrefer()},
                {QVariant(QStringLiteral("prefer")), p4.kexPrefer()},
                {QVariant(QStringLiteral("require")), p4.kexRequire()},
                {QVariant(QStringLiteral("classic")), p4.kexClassic()}};
    out.push_back(choice(
        p4.kexLabel(), optionalValue(settings.kex), kex,
        [&settings, changed](const QVariant &v) {
            settings.kex = textOf(v);
            if (changed) changed();
        },
        keyPrefix + QStringLiteral("-kex")));
    out.push_back(keyed(note(p4.kexNote()), keyPrefix + QStringLiteral("-kex-note")));
    return out;
}

FieldList codeAgentFields(const QString &language, vault::SshSettings &settings,
                          const std::optional<QString> &inheritedAgent, const std::optional<QString> &inheritedDir,
                          Changed changed, const QString &keyPrefix)
{
    const FieldTexts t(language);
    const bool inheritsAgent = inheritedAgent && !inheritedAgent->isEmpty() && *inheritedAgent != QLatin1String("none");
    Options options{{QVariant(), inheritsAgent ? t.fromGroup(agentLabel(t, *inheritedAgent)) : t.t("none")}};
    if (inheritsAgent || settings.codeAgent == QStringLiteral("none"))
        options.append({QVariant(QStringLiteral("none")), t.t("none")});
    for (const char *agent : {"claude", "codex", "gemini", "opencode"})
        options.append({QVariant(QString::fromLatin1(agent)), agentLabel(t, QString::fromLatin1(agent))});
    if (settings.codeAgent && !settings.codeAgent->isEmpty() &&
        std::none_of(options.begin(), options.end(),
                     [&](const Choice::Option &o) { return o.first == *settings.codeAgent; }))
        options.append({QVariant(*settings.codeAgent), *settings.codeAgent});
    FieldList out;
    out.push_back(choice(
        t.t("codeAgent"), optionalValue(settings.codeAgent), options,
        [&settings, changed](const QVariant &v) {
            settings.codeAgent = textOf(v);
            if (changed) changed();
        },
        keyPrefix + QStringLiteral("-code-agent")));
    if (!codeAgentInEffect(settings, inheritedAgent)) return out;
    auto *folder = codeField(t.t("folder"), inheritedDir ? t.fromGroup(*inheritedDir) : t.t("homeFolder"),
                             settings.codeAgentDir.value_or(QString()), keyPrefix + QStringLiteral("-code-agent-dir"));
    QObject::connect(folder, &kit::Field::changed, folder, [&settings, changed](const QString &text) {
        const QString trimmed = text.trimmed();
        settings.codeAgentDir = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        if (changed) changed();
    });
    out.push_back(folder);
    out.push_back(keyed(note(t.t("codeAgentNote")), keyPrefix + QStringLiteral("-code-agent-note")));
    return out;
}

} // namespace forms
