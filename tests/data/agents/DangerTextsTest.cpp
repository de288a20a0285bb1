#include "data/agents/DT.h"

#include "core_api/wire/records/ProtectRecords.h"
#include "zelvik/protect/CommandGuard.h"
#include "zelvik/protect/KeyAudit.h"
#include "zelvik/protect/PasteInspector.h"
#include "zelvik/protect/ServerAuditText.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using agents::DT;

namespace {

const QStringList languages = {"en", "es", "fr", "it"};

QSet<QString> placeholdersOf(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{[a-z]+\\}"));
    QSet<QString> out;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) out.insert(it.next().captured());
    return out;
}

// The key has a text of its own in every language, each with the English text's placeholders.
void expectEveryLanguage(const QString &key)
{
    const auto english = DT::english(key);
    ASSERT_TRUE(english) << key.toStdString() << " has no English text";
    for (const QString &language : languages) {
        const QString own = DT::ownText(language, key);
        EXPECT_FALSE(own.isEmpty()) << key.toStdString() << " lacks " << language.toStdString();
        EXPECT_EQ(placeholdersOf(own), placeholdersOf(*english))
            << key.toStdString() << " in " << language.toStdString();
    }
}

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

wire::Warning warning(const char *id, uint32_t count = 0, const char *title = "", const char *detail = "")
{
    wire::Warning w;
    w.ruleId = id;
    w.count = count;
    w.title = title;
    w.detail = detail;
    return w;
}

} // namespace

// Every code the core's command guard, paste check, server audit and key audit can emit.
TEST(DangerTexts, CoverEveryCodeOfTheCore)
{
    const std::vector<std::string_view> guard = zelvik::protect::CommandGuard::codes();
    EXPECT_EQ(guard.size(), 112u);
    for (const std::string_view code : guard) {
        SCOPED_TRACE(std::string(code));
        expectEveryLanguage(q(code) + QLatin1String(".title"));
        expectEveryLanguage(q(code) + QLatin1String(".detail"));
        // The core's English texts, which it sends for an app without the code, say the same.
        const wire::Warning own = zelvik::protect::CommandGuard::warning(code);
        EXPECT_EQ(DT::english(q(code) + QLatin1String(".title")), QString::fromStdString(own.title));
        if (!own.detail.empty()) {
            EXPECT_EQ(DT::english(q(code) + QLatin1String(".detail")), QString::fromStdString(own.detail));
        }
    }
    for (const std::string_view code : zelvik::protect::PasteInspector::codes())
        expectEveryLanguage(q(code) + QLatin1String(".title"));
    for (const std::string_view key : zelvik::protect::titleKeys()) {
        expectEveryLanguage(QLatin1String("audit.title.") + q(key));
        EXPECT_EQ(DT::english(QLatin1String("audit.title.") + q(key)), q(zelvik::protect::englishTitle(key)));
    }
    for (const std::string_view key : zelvik::protect::textKeys()) {
        expectEveryLanguage(QLatin1String("audit.text.") + q(key));
        EXPECT_EQ(DT::english(QLatin1String("audit.text.") + q(key)), q(zelvik::protect::englishText(key)));
    }
    for (const std::string_view code : zelvik::protect::KeyAudit::codes()) expectEveryLanguage(q(code));
}

TEST(DangerTexts, EveryKeyInEveryLanguage)
{
    const QStringList keys = DT::keys();
    EXPECT_EQ(keys.size(), 130 + 227);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "a key twice";
    EXPECT_EQ(
        std::count_if(keys.begin(), keys.end(), [](const QString &k) { return k.startsWith(QLatin1String("ask.")); }),
        69);
    for (const QString &key : keys) expectEveryLanguage(key);
    // A finding's own text is its key.
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1String("ask."))) {
            EXPECT_EQ(DT::english(key), key.mid(4));
        }
    }
}

TEST(DangerTexts, Lookups)
{
    EXPECT_EQ(DT(QStringLiteral("pt-BR")).language(), QStringLiteral("en"));
    EXPECT_EQ(DT(QStringLiteral("de")).language(), QStringLiteral("en"));
    EXPECT_EQ(DT(QStringLiteral("it_IT")).language(), QStringLiteral("it"));
    EXPECT_EQ(DT(QStringLiteral("fr-CA")).language(), QStringLiteral("fr"));

    const DT it(QStringLiteral("it"));
    EXPECT_EQ(it.say(QStringLiteral("clip.from"), {{QStringLiteral("server"), QStringLiteral("db1")}}),
              QStringLiteral("db1 vuole mettere questo testo negli appunti."));
    EXPECT_EQ(it.say(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
    EXPECT_FALSE(it.get(QStringLiteral("no.such.key")));
    EXPECT_EQ(DT(QStringLiteral("en")).say(QStringLiteral("audit.title.weak.kex")),
              QStringLiteral("Weak key exchange offered: {v}"));

    const DT en(QStringLiteral("en"));
    EXPECT_EQ(en.line(warning("guard.rm-critical-path")),
              QStringLiteral("Recursive delete of a critical path. This deletes a system or home directory, a database "
                             "folder, or a path built from a variable that may be empty."));
    EXPECT_TRUE(en.detail(warning("guard.firewall-block-ssh", 22))
                    .startsWith(QStringLiteral("This blocks port 22, which SSH uses.")));
    EXPECT_EQ(en.line(warning("guard.future-rule", 0, "Own title", "Own detail.")),
              QStringLiteral("Own title. Own detail."));
    EXPECT_EQ(en.line(warning("guard.future-rule", 0, "Own title")), QStringLiteral("Own title"));
    EXPECT_EQ(it.title(warning("guard.user-rule", 0, "deploy to prod")), QStringLiteral("deploy to prod"));
    EXPECT_EQ(it.detail(warning("guard.user-rule", 0, "deploy to prod")),
              QStringLiteral("Corrisponde a una regola che hai aggiunto."));
    EXPECT_EQ(DT(QStringLiteral("es")).title(warning("paste.multiple-lines", 3)),
              QStringLiteral("3 líneas. Cada salto de línea equivale a pulsar Intro."));
}

TEST(DangerTexts, FindingsAndAudits)
{
    const DT es(QStringLiteral("es"));
    EXPECT_EQ(es.ask(QStringLiteral("Deletes files")), QStringLiteral("Borra archivos"));
    EXPECT_EQ(DT(QStringLiteral("fr")).ask(QStringLiteral("Too deeply nested to check")),
              QStringLiteral("Trop imbriqué pour être vérifié"));
    EXPECT_EQ(DT(QStringLiteral("it")).ask(QStringLiteral("Fork bomb")), QStringLiteral("Fork bomb"));
    EXPECT_EQ(es.ask(QStringLiteral("Something new")), QStringLiteral("Something new"));

    EXPECT_EQ(
        es.auditExplanation({"why.rc4", "why.cbc"}, QStringLiteral("own")),
        QStringLiteral("RC4 está roto. CBC es un modo de cifrado débil. Los modos CTR o GCM no tienen sus problemas."));
    EXPECT_EQ(es.auditExplanation({"why.rc4", "why.unknown"}, QStringLiteral("own")), QStringLiteral("own"));
    EXPECT_EQ(es.auditExplanation({}, QStringLiteral("own")), QStringLiteral("own"));
}
