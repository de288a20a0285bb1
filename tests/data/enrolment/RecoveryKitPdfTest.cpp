// The recovery kit's PDF as a reader sees it: poppler's pdfinfo, pdffonts and pdftotext read the
// file that saving wrote, and the core reads the text a person would paste from it.
#include "data/enrolment/RecoveryKitPdf.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace recovery_kit_pdf_test {

using enrolment::KitInfo;
using enrolment::KitSaveTarget;
using enrolment::KitTexts;
using enrolment::RecoveryKitPdf;
using testing_support::awaitTask;

const QString kFallback = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) return QStringLiteral("<%1 did not finish>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class KitPdf : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        static QTemporaryDir support;
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        const auto localKey = awaitTask(core::vault::keychainLocalKeyRef());
        const auto made = awaitTask(core::vault::vaultCreate(QDir(support.path()).filePath("vault.db").toStdString(),
                                                             localKey, "local@vault.invalid", "pdf kit passphrase 42"),
                                    30000);
        realKit = new KitInfo{QString::fromStdString(made.secretKey), QString::fromStdString(made.recoveryCode),
                              QStringLiteral("ann@example.com")};
    }

    // Saves through a target whose dialog answers `path`, with DejaVu Sans as the fallback font.
    bool save(const KitInfo &kit, const QString &language, const std::optional<QString> &path,
              std::optional<QByteArray> logo = std::nullopt)
    {
        KitSaveTarget target;
        target.pickPath = [path, this](QString name) -> QCoro::Task<std::optional<QString>> {
            suggested = name;
            co_return path;
        };
        target.fallbackFont = [this]() -> std::optional<QString> {
            ++fontAsks;
            return kFallback;
        };
        target.logo = [logo] { return logo; };
        return awaitTask(RecoveryKitPdf::save(kit, KitTexts::of(language), target));
    }

    QString pdf() const { return folder.filePath(QStringLiteral("kit.pdf")); }
    // A copy to look at, beside the screenshots.
    void keep(const QString &name) const
    {
        const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR "/recovery-kit");
        QDir().mkpath(dir);
        QFile::remove(QDir(dir).filePath(name));
        QFile::copy(pdf(), QDir(dir).filePath(name));
    }

    static inline KitInfo *realKit = nullptr;
    QTemporaryDir folder;
    QString suggested;
    int fontAsks = 0;
};

TEST_F(KitPdf, OneA4PageWithBothCodesThatTheCoreReadsBack)
{
    QFile logoFile(QStringLiteral(QV_SOURCE_DIR "/assets/logo-1024.png"));
    ASSERT_TRUE(logoFile.open(QIODevice::ReadOnly));
    // The kit names the server the account lives on.
    KitInfo kit = *realKit;
    kit.server = QStringLiteral("https://sync.example.org");
    ASSERT_TRUE(save(kit, QStringLiteral("en"), pdf(), logoFile.readAll()));
    EXPECT_EQ(suggested, QStringLiteral("Quorvane Recovery Kit.pdf"));
    EXPECT_EQ(fontAsks, 0) << "a Latin-1 kit needs no fallback font";
    keep(QStringLiteral("kit-en.pdf"));

    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(pdf()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".new")).isEmpty())
        << "no temporary file is left";

    const QString meta = run(QStringLiteral("pdfinfo"), {pdf()});
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QStringLiteral("595.28 x 841.89 pts (A4)"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Title:\\s+Quorvane Recovery Kit"))));
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Author:\\s+Quorvane"))));

    const QString fonts = run(QStringLiteral("pdffonts"), {pdf()});
    for (const char *name : {"Helvetica", "Helvetica-Bold", "Courier-Bold"})
        EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\n%1\\s").arg(QLatin1String(name)))))
            << name << "\n"
            << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QStringLiteral("DejaVu"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QRegularExpression(QStringLiteral("\\byes\\s+yes\\s+yes")))) << "nothing embedded\n"
                                                                                             << fonts.toStdString();

    const QString text = run(QStringLiteral("pdftotext"), {pdf(), QStringLiteral("-")});
    for (const QString &part :
         {realKit->secretKey, realKit->recoveryCode, *realKit->email, QStringLiteral("Quorvane recovery kit"),
          QStringLiteral("VAULT PASSWORD"), QStringLiteral("SYNC SERVER"), QStringLiteral("https://sync.example.org")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    // What a person copies out of the PDF is a kit the core reads.
    const auto read = core::vault::kitRead(text.toStdString());
    EXPECT_EQ(read.status, "ok") << text.toStdString();
    ASSERT_TRUE(read.kit);
    core::vault::kitForget(*read.kit);
}

TEST_F(KitPdf, OnlyAnEmailBeyondLatin1EmbedsTheFallbackFont)
{
    const struct Case {
        const char *what;
        std::optional<QString> email;
        const char *language;
        bool fallback;
    } cases[] = {
        {"Latin-1 e-mail, French texts", QStringLiteral("élodie@exemple.fr"), "fr", false},
        {"no e-mail, Italian texts", std::nullopt, "it", false},
        {"Cyrillic e-mail", QStringLiteral("анна@пример.рф"), "en", true},
        {"Greek e-mail, Spanish texts", QStringLiteral("άννα@παράδειγμα.gr"), "es", true},
    };
    for (const Case &c : cases) {
        KitInfo kit = *realKit;
        kit.email = c.email;
        fontAsks = 0;
        ASSERT_TRUE(save(kit, QString::fromLatin1(c.language), pdf())) << c.what;
        keep(QStringLiteral("kit-%1-%2.pdf").arg(QLatin1String(c.language), c.fallback ? "wide" : "latin"));
        EXPECT_EQ(fontAsks, c.fallback ? 1 : 0) << c.what;
        EXPECT_EQ(suggested, KitTexts::of(QString::fromLatin1(c.language)).documentTitle + ".pdf") << c.what;
        const QString fonts = run(QStringLiteral("pdffonts"), {pdf()});
        EXPECT_EQ(fonts.contains(QStringLiteral("DejaVuSans")), c.fallback) << c.what << "\n" << fonts.toStdString();
        const QString text = run(QStringLiteral("pdftotext"), {pdf(), QStringLiteral("-")});
        const KitTexts &texts = KitTexts::of(QString::fromLatin1(c.language));
        EXPECT_TRUE(text.contains(c.email.value_or(texts.yourVault))) << c.what << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(realKit->secretKey)) << c.what;
        EXPECT_TRUE(text.contains(realKit->recoveryCode)) << c.what;
        EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {pdf()}).contains(QRegularExpression("Pages:\\s+1\\n"))) << c.what;
    }
}

TEST_F(KitPdf, ACancelledDialogWritesNothingAndAFailedWriteReachesTheCaller)
{
    EXPECT_FALSE(save(*realKit, QStringLiteral("en"), std::nullopt));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    // The file that was there stays whole when the write cannot be made, and the error comes out.
    QFile kept(pdf());
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("earlier kit");
    kept.close();
    // A file stands where the folder of the chosen path would be.
    const QString blocked = folder.filePath(QStringLiteral("kit.pdf/kit.pdf"));
    EXPECT_THROW(save(*realKit, QStringLiteral("en"), blocked), std::exception);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "earlier kit");
}

TEST(KitPdfTexts, TheFallbackTestAndTheDateLineFollowTheLanguage)
{
    KitInfo kit{QStringLiteral("Q1-AAAA"), QStringLiteral("SV1-BBBB"), std::nullopt};
    EXPECT_FALSE(RecoveryKitPdf::needsFallbackFont(kit, KitTexts::of(QStringLiteral("fr"))));
    kit.email = QStringLiteral("李@例子.cn");
    EXPECT_TRUE(RecoveryKitPdf::needsFallbackFont(kit, KitTexts::of(QStringLiteral("en"))));
    const QDate date(2026, 9, 30);
    EXPECT_EQ(RecoveryKitPdf::dateLine(KitTexts::of(QStringLiteral("en")), date),
              QStringLiteral("Made on September 30, 2026"));
    EXPECT_EQ(RecoveryKitPdf::dateLine(KitTexts::of(QStringLiteral("fr")), date),
              QStringLiteral("Créé le 30 septembre 2026"));
    for (const char *language : {"en", "es", "fr", "it"}) {
        const KitTexts &texts = KitTexts::of(QString::fromLatin1(language));
        EXPECT_NE(texts.heading, texts.documentTitle) << language;
    }
    EXPECT_EQ(
        kit.asText("Email", "Recovery code", "Secret Key", "Quorvane recovery kit"),
        QStringLiteral("Quorvane recovery kit\n\nEmail: 李@例子.cn\nSecret Key: Q1-AAAA\nRecovery code: SV1-BBBB"));
    kit.server = QStringLiteral("http://127.0.0.1:8452");
    const QString withServer = kit.asText("Email", "Recovery code", "Secret Key", "Quorvane recovery kit",
                                          "Sync server");
    EXPECT_EQ(withServer,
              QStringLiteral("Quorvane recovery kit\n\nEmail: 李@例子.cn\nSync server: "
                             "http://127.0.0.1:8452\nSecret Key: Q1-AAAA\nRecovery code: SV1-BBBB"));
    kit.server.reset();
    kit.email.reset();
    EXPECT_EQ(kit.asText("Email", "Recovery code", "Secret Key", "T").count(QLatin1Char('\n')), 3);
}

} // namespace recovery_kit_pdf_test
