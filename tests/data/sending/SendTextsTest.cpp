#include "data/sending/SendTexts.h"
#include "data/sending/SendHelpers.h"
#include "tests/support/CoreFailures.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace sending;

namespace {

TEST(SendTexts, LookupCountsStatusesAndActivity)
{
    const ST en = ST::forCode(QStringLiteral("en"));
    EXPECT_EQ(ST::forCode(QStringLiteral("de")).t(QStringLiteral("go")), QStringLiteral("Send"));
    EXPECT_EQ(ST::forCode(QStringLiteral("fr")).t(QStringLiteral("go")), QStringLiteral("Envoyer"));
    EXPECT_EQ(en.t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
    EXPECT_EQ(en.t(QStringLiteral("offer"), {{"name", "Ana"}}), QStringLiteral("Ana sent you {what}"));
    struct Case {
        QString got, want;
    };
    const Case cases[] = {
        {en.data(1), "a copy of a server"},
        {en.data(1, 1), "a copy of 1 server, 1 group"},
        {en.data(3), "a copy of 3 servers"},
        {en.data(0), "a copy of 0 servers"},
        {en.status("held"), "held"},
        {en.status("expired"), "Expired"},
        {*en.activity("send.blocked", 3), "Sender blocked"},
        {*en.activity("send.created", 1), "Copy sent to a person (1 server)"},
        {ST::forCode("es").data(4, 2), "una copia de 4 servidores, 2 grupos"},
        {VT::forCode("it").t("verifiedNow", {{"email", "a@b.c"}}), "Chiave di a@b.c verificata."},
        {VT::forCode("de").t("later"), "Later"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_FALSE(en.activity("login", 1));
}

TEST(SendHelpers, AddressesNamesAndErrors)
{
    struct Email {
        const char *text;
        bool ok;
    };
    const Email emails[] = {{" ana@x.io ", true}, {"a@b.c.d", true},   {"ana@xio", false},
                            {"a@@x.io", false},   {"a b@x.io", false}, {"", false}};
    for (const Email &e : emails) EXPECT_EQ(looksLikeEmail(QString::fromUtf8(e.text)), e.ok) << e.text;

    wire::IncomingSendItem item;
    item.email = "ana@x.io";
    EXPECT_EQ(senderName(item), QStringLiteral("“ana@x.io”"));
    item.senderName = "Your \"Bank\"\u202e";
    EXPECT_EQ(senderName(item), QStringLiteral("“Your 'Bank'” <ana@x.io>"));
    item.senderName = std::string(60, 'n');
    EXPECT_TRUE(senderName(item).startsWith(QStringLiteral("“") + QString(40, 'n') + QStringLiteral("...”")));

    struct Error {
        const char *text;
        const char *want;
    };
    const Error errors[] = {
        {"409|send_key_changed|x", "The key of this person changed since your last copy. Nothing was sent."},
        {"429|send_daily_limit|", "Too many copies sent today. Try again tomorrow."},
        {"429|send_pending_limit|", "Too many copies are waiting. Wait for answers or withdraw some."},
        {"400|send_to_self|", "That is your own email."},
        {"400|invalid_email|", "Write a full email address."},
        {"cannot send to yourself", "That is your own email."},
    };
    for (const Error &e : errors)
        EXPECT_EQ(sendErrorText(QStringLiteral("en"), testing_support::replyFailure(e.text)),
                  QString::fromUtf8(e.want));
    const core::Refusal changed(409, "send_key_changed", "");
    EXPECT_EQ(sendOpenErrorText(QStringLiteral("en"), changed, QStringLiteral("\"Ana\"")),
              QStringLiteral("The key of \"Ana\" changed since their last copy, so this one does not open. Ask them "
                             "if they started over with a new vault."));
    EXPECT_TRUE(isFormatError(SendFormatError()));
    const std::runtime_error missing("send.sendCreate (function 229) is not available in this build");
    EXPECT_EQ(sendErrorText(QStringLiteral("en"), missing),
              QStringLiteral("send.sendCreate (function 229) is not available in this build"));
}

} // namespace
