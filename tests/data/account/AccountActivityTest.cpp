// The words of the account's activity log (titles, methods, signals, places, icons, marks) and
// names from outside made safe, as tables of cases.

#include "data/account/AccountActivity.h"
#include "data/account/UntrustedName.h"

#include <QDateTime>

#include <gtest/gtest.h>

using account::ActivityIcon;
using account::ActivityTexts;

namespace {

wire::ActivityEntry activityOf(const std::string &kind)
{
    wire::ActivityEntry entry;
    entry.at = 0;
    entry.event = kind;
    entry.risk = "low";
    return entry;
}

} // namespace

TEST(AccountActivity, TitlesIconsAndMarks)
{
    auto removed = activityOf("device.removed");
    removed.method = "website_all";
    removed.count = 3;
    auto linked = activityOf("provider.linked");
    auto google = activityOf("provider.unlinked");
    google.provider = "google";
    auto other = activityOf("provider.linked");
    other.provider = "gitlab\u202e";
    auto subject = activityOf("device.approved");
    subject.method = "qr";
    subject.detail = "Pixel \"8\"\u200b";
    auto blank = activityOf("password.changed");
    blank.detail = "  ";
    auto sent = activityOf("send.created");
    sent.count = 2;
    auto unknown = activityOf("brand.new");
    unknown.method = "telepathy";
    struct Case {
        wire::ActivityEntry entry;
        const char *language, *title;
        ActivityIcon icon;
    };
    const std::vector<Case> cases = {
        {removed, "en", "Device signed out, all devices, from the website, 3 devices", ActivityIcon::signOut},
        {removed, "it", "Dispositivo disconnesso, tutti i dispositivi, dal sito web, 3 dispositivi",
         ActivityIcon::signOut},
        {linked, "en", "Sign-in with Apple / Google linked", ActivityIcon::account},
        {google, "en", "Sign-in with Google unlinked", ActivityIcon::account},
        {other, "en", "Sign-in with Gitlab linked", ActivityIcon::account},
        {subject, "en", "New device approved, with the QR code, \"Pixel '8'\"", ActivityIcon::device},
        {subject, "fr", "Nouvel appareil approuvé, avec le code QR, « Pixel '8' »", ActivityIcon::device},
        {subject, "es", "Nuevo dispositivo aprobado, con el código QR, «Pixel '8'»", ActivityIcon::device},
        {blank, "en", "Vault password changed", ActivityIcon::lock},
        {sent, "en", "Copy sent to a person (2 servers)", ActivityIcon::account},
        {unknown, "en", "Account activity", ActivityIcon::account},
        {activityOf("totp.disabled"), "en", "Two-factor authentication turned off", ActivityIcon::shieldOff},
        {activityOf("signin.failed"), "en", "Failed sign-in attempt", ActivityIcon::warning},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ActivityTexts::title(QString::fromLatin1(c.language), c.entry), QString::fromUtf8(c.title))
            << c.entry.event << " " << c.language;
        EXPECT_EQ(ActivityTexts::icon(QString::fromStdString(c.entry.event)), c.icon) << c.entry.event;
    }

    auto failed = activityOf("signin.failed");
    EXPECT_TRUE(ActivityTexts::bad(failed));
    EXPECT_FALSE(ActivityTexts::unusual(failed)) << "drawn as a warning, without the badge";
    auto far = activityOf("signin.app");
    far.risk = "high";
    far.signals_ = {"impossible_travel", "made_up_signal", "new_country"};
    EXPECT_TRUE(ActivityTexts::unusual(far));
    EXPECT_TRUE(ActivityTexts::bad(far));
    EXPECT_EQ(ActivityTexts::reasons(QStringLiteral("en"), far),
              (QStringList{QStringLiteral("too far from the sign-in before it"),
                           QStringLiteral("first time from this country")}));
    auto strange = activityOf("signin.app");
    strange.signals_ = {"made_up_signal"};
    EXPECT_TRUE(ActivityTexts::reasons(QStringLiteral("en"), strange).isEmpty());
}

TEST(AccountActivity, DetailLinesAndPlaces)
{
    auto entry = activityOf("signin.app");
    entry.at = QDateTime(QDate(2026, 5, 6), QTime(7, 8)).toMSecsSinceEpoch();
    entry.device = "Work laptop";
    entry.city = "Lyon";
    entry.country = "FR";
    EXPECT_EQ(ActivityTexts::line(QStringLiteral("en"), entry),
              QStringLiteral("Work laptop, Lyon, FR, May 6, 2026 07:08"));
    auto nowhere = entry;
    nowhere.city = "\u200b\u2060";
    nowhere.country.reset();
    nowhere.device = "";
    EXPECT_EQ(ActivityTexts::line(QStringLiteral("en"), nowhere), QStringLiteral("Unknown place, May 6, 2026 07:08"));
    EXPECT_EQ(ActivityTexts::place(QStringLiteral("fr"), nowhere), QStringLiteral("Lieu inconnu"));
}

TEST(AccountActivity, UntrustedNames)
{
    struct Case {
        const char *text;
        int max;
        const char *name, *plain;
    };
    const std::vector<Case> cases = {
        {"  Ana's   Mac\t\n", 40, "\u201CAna's Mac\u201D", "Ana's Mac"},
        {"evil\u202eexe.txt", 40, "\u201Cevilexe.txt\u201D", "evilexe.txt"},
        {"say \"hi\" \u201Cthere\u201D", 40, "\u201Csay 'hi' 'there'\u201D", "say 'hi' 'there'"},
        {"\u200b\u2060\u00ad", 40, "\u201C?\u201D", ""},
        {"abcdefghij klm", 11, "\u201Cabcdefghij...\u201D", "abcdefghij..."},
        {"bell\x07name", 40, "\u201Cbellname\u201D", "bellname"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(account::untrustedName(QString::fromUtf8(c.text), c.max), QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(account::untrustedText(QString::fromUtf8(c.text), c.max), QString::fromUtf8(c.plain)) << c.text;
    }
    EXPECT_EQ(account::withoutHidden(QStringLiteral("\u200b a\tb \u2060")), QStringLiteral("a b"));
    // Characters that show nothing, whatever Unicode category they have, and lone surrogates,
    // which a conversion to code points would make a visible U+FFFD; an emoji pair is kept.
    // Written unit by unit: a hex escape would take the letter after it.
    const char16_t high = 0xD800, low = 0xDC00;
    const std::vector<std::pair<std::u16string, std::u16string>> hidden = {
        {{u'a', high, u'b'}, u"ab"},
        {{u'a', low, u'b'}, u"ab"},
        {u"a\u17B4\u17B5b", u"ab"},
        {u"a\u2065b", u"ab"},
        {u"a\uFFF0\uFFF8b", u"ab"},
        {{u'a', 0xDB40, 0xDC00, u'b'}, u"ab"},
        {{u'a', 0xDB40, 0xDC41, u'b'}, u"ab"},
        {u"a\u0085b", u"ab"},
        {{u'a', 0xD83D, 0xDE00, u'b'}, {u'a', 0xD83D, 0xDE00, u'b'}},
    };
    for (const auto &[text, shown] : hidden) {
        const QString name = QString::fromStdU16String(text);
        const QString plain = QString::fromStdU16String(shown);
        EXPECT_EQ(account::untrustedText(name), plain) << name.toStdString();
        EXPECT_EQ(account::untrustedName(name), QStringLiteral("\u201C") + plain + QStringLiteral("\u201D"));
    }
    EXPECT_EQ(account::withoutHidden(QString::fromStdU16String({u'a', 0x85, u'b', high})), QStringLiteral("a b"));
    EXPECT_EQ(account::withoutHidden(QString::fromStdU16String({0xDB40, 0xDC00, 0x17B4})), QString());
}
