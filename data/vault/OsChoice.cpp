#include "data/vault/OsChoice.h"

#include <QHash>

namespace vault {

namespace {

using Table = QHash<QString, QString>;

const QHash<QString, Table> &osTexts()
{
    static const QHash<QString, Table> texts{
        {"en",
         {{"field", "System"},
          {"automatic", "Automatic"},
          {"other", "Other"},
          {"automaticFound", "Automatic ({system})"},
          {"hint", "Shown in the list. Automatic uses what the server says after you connect."}}},
        {"es",
         {{"field", "Sistema"},
          {"automatic", QString::fromUtf8("Automático")},
          {"other", "Otro"},
          {"automaticFound", QString::fromUtf8("Automático ({system})")},
          {"hint", QString::fromUtf8("Se ve en la lista. Automático usa lo que dice el servidor tras conectar.")}}},
        {"fr",
         {{"field", QString::fromUtf8("Système")},
          {"automatic", "Automatique"},
          {"other", "Autre"},
          {"automaticFound", "Automatique ({system})"},
          {"hint",
           QString::fromUtf8("Affiché dans la liste. Automatique utilise ce que dit le serveur après la connexion.")}}},
        {"it",
         {{"field", "Sistema"},
          {"automatic", "Automatico"},
          {"other", "Altro"},
          {"automaticFound", "Automatico ({system})"},
          {"hint", "Si vede nell'elenco. Automatico usa quello che dice il server dopo la connessione."}}},
    };
    return texts;
}

} // namespace

const std::vector<OsChoice> &OsChoice::all()
{
    static const std::vector<OsChoice> choices{
        {"linux", "Linux", "linux"},       {"ubuntu", "Ubuntu", "linux"},
        {"debian", "Debian", "linux"},     {"rhel", "Red Hat", "linux"},
        {"centos", "CentOS", "linux"},     {"fedora", "Fedora", "linux"},
        {"rocky", "Rocky Linux", "linux"}, {"almalinux", "AlmaLinux", "linux"},
        {"alpine", "Alpine", "linux"},     {"arch", "Arch", "linux"},
        {"opensuse", "openSUSE", "linux"}, {"raspbian", "Raspberry Pi OS", "linux"},
        {"macos", "macOS", "macos"},       {"windows", "Windows", "windows"},
        {"bsd", "BSD", "freebsd"},         {"other", "", "unix"}};
    return choices;
}

std::optional<OsChoice> OsChoice::byId(const std::optional<QString> &value)
{
    if (!value) return std::nullopt;
    static const QHash<QString, QString> aliases{{"redhat", "rhel"},
                                                 {"red hat", "rhel"},
                                                 {"centos stream", "centos"},
                                                 {"rockylinux", "rocky"},
                                                 {"alma", "almalinux"},
                                                 {"archlinux", "arch"},
                                                 {"suse", "opensuse"},
                                                 {"sles", "opensuse"},
                                                 {"opensuse-leap", "opensuse"},
                                                 {"opensuse-tumbleweed", "opensuse"},
                                                 {"mac", "macos"},
                                                 {"osx", "macos"},
                                                 {"darwin", "macos"},
                                                 {"freebsd", "bsd"},
                                                 {"openbsd", "bsd"},
                                                 {"netbsd", "bsd"}};
    QString id = value->trimmed().toLower();
    if (id.isEmpty()) return std::nullopt;
    id = aliases.value(id, id);
    for (const OsChoice &choice : all())
        if (choice.id == id) return choice;
    return std::nullopt;
}

std::optional<ServerOs> OsChoice::os() const
{
    if (id == QLatin1String("other")) return std::nullopt;
    ServerOs os;
    os.family = family;
    os.id = id;
    os.name = label;
    return os;
}

bool OsChoice::matches(const std::optional<ServerOs> &detected) const
{
    if (!detected || detected->family != family) return false;
    if (id == QLatin1String("linux") || id == QLatin1String("macos") || id == QLatin1String("windows") ||
        id == QLatin1String("bsd"))
        return true;
    if (detected->id == id) return true;
    return id == QLatin1String("opensuse") && detected->id.startsWith(QLatin1String("opensuse"));
}

QString OsChoice::labelIn(const QString &language) const
{
    return id == QLatin1String("other") ? osChoiceText(language, QStringLiteral("other")) : label;
}

std::optional<ServerOs> OsChoice::osShown(const std::optional<QString> &choiceId,
                                          const std::optional<ServerOs> &detected)
{
    const auto choice = byId(choiceId);
    if (!choice) return detected;
    if (detected && choice->matches(detected)) return detected;
    return choice->os();
}

QString OsChoice::osChoiceLabel(const QString &language, const std::optional<QString> &choiceId,
                                const std::optional<ServerOs> &detected)
{
    if (const auto choice = byId(choiceId)) return choice->labelIn(language);
    if (!detected) return osChoiceText(language, QStringLiteral("automatic"));
    return osChoiceText(language, QStringLiteral("automaticFound"), detected->displayName());
}

QString OsChoice::osChoiceText(const QString &language, const QString &key, const QString &system)
{
    const auto &texts = osTexts();
    const Table &english = texts["en"];
    const Table &table = texts.contains(language) ? texts[language] : english;
    QString text = table.contains(key) ? table[key] : english.value(key, key);
    return text.replace(QStringLiteral("{system}"), system);
}

} // namespace vault
