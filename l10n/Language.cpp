#include "l10n/Language.h"

#include <QHash>
#include <QRegularExpression>

namespace l10n {

namespace {

std::function<void(const QString &)> &resolvedHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// ISO 639 codes withdrawn in favour of others (the IANA registry's preferred values).
const QHash<QString, QString> &deprecatedCodes()
{
    static const QHash<QString, QString> codes = {
        {QStringLiteral("in"), QStringLiteral("id")},   {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")},   {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},   {QStringLiteral("sh"), QStringLiteral("sr")},
        {QStringLiteral("tl"), QStringLiteral("fil")},  {QStringLiteral("no"), QStringLiteral("nb")},
        {QStringLiteral("aam"), QStringLiteral("aas")}, {QStringLiteral("adp"), QStringLiteral("dz")},
        {QStringLiteral("aue"), QStringLiteral("ktz")}, {QStringLiteral("ayx"), QStringLiteral("nun")},
        {QStringLiteral("bjd"), QStringLiteral("drl")}, {QStringLiteral("ccq"), QStringLiteral("rki")},
        {QStringLiteral("cjr"), QStringLiteral("mom")}, {QStringLiteral("cka"), QStringLiteral("cmr")},
        {QStringLiteral("cmk"), QStringLiteral("xch")}, {QStringLiteral("drh"), QStringLiteral("khk")},
        {QStringLiteral("drw"), QStringLiteral("prs")}, {QStringLiteral("gav"), QStringLiteral("dev")},
        {QStringLiteral("hrr"), QStringLiteral("jal")}, {QStringLiteral("ibi"), QStringLiteral("opa")},
        {QStringLiteral("kgh"), QStringLiteral("kml")}, {QStringLiteral("lcq"), QStringLiteral("ppr")},
        {QStringLiteral("mst"), QStringLiteral("mry")}, {QStringLiteral("myt"), QStringLiteral("mry")},
        {QStringLiteral("sca"), QStringLiteral("hle")}, {QStringLiteral("tie"), QStringLiteral("ras")},
        {QStringLiteral("tkk"), QStringLiteral("twm")}, {QStringLiteral("tlw"), QStringLiteral("weo")},
        {QStringLiteral("tnf"), QStringLiteral("prs")}, {QStringLiteral("ybd"), QStringLiteral("rki")},
        {QStringLiteral("yma"), QStringLiteral("lrr")},
    };
    return codes;
}

} // namespace

const std::vector<std::pair<QString, QString>> &languageNames()
{
    static const std::vector<std::pair<QString, QString>> names = {
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("es"), QStringLiteral("Español")},
    };
    return names;
}

bool isLanguage(const QString &code)
{
    for (const auto &[key, name] : languageNames())
        if (key == code) return true;
    return false;
}

QString languageOfTag(const QString &tag)
{
    QString code = tag.trimmed().toLower();
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_.@]")));
    if (cut >= 0) code.truncate(cut);
    return deprecatedCodes().value(code, code);
}

QString languageOfLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C) return QStringLiteral("en");
    return languageOfTag(QLocale::languageToCode(locale.language()));
}

QString resolveLanguage(const QStringList &preferred)
{
    static const QStringList supported = {QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),
                                          QStringLiteral("it")};
    QString answer = QStringLiteral("en");
    for (const QString &tag : preferred) {
        const QString code = languageOfTag(tag);
        if (supported.contains(code)) {
            answer = code;
            break;
        }
    }
    if (resolvedHook()) resolvedHook()(answer);
    return answer;
}

void setOnLanguageResolved(std::function<void(const QString &)> hook) { resolvedHook() = std::move(hook); }

} // namespace l10n
