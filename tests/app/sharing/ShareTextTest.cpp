// The share texts: the language chosen, counts, names, reasons and refusal codes.
#include "app/sharing/service/ShareText.h"
#include "app/sharing/ShareLinks.h"
#include "core_api/Refusal.h"

#include <gtest/gtest.h>

using sharing::ShareText;

TEST(ShareText, PicksByLanguageCountNameAndReason)
{
    const ShareText en(QStringLiteral("en"));
    EXPECT_EQ(ShareText(QStringLiteral("de")).t(QStringLiteral("leave")), QStringLiteral("Leave"));
    EXPECT_EQ(ShareText(QStringLiteral("es")).t(QStringLiteral("leave")), QStringLiteral("Salir"));
    EXPECT_EQ(en.sharedWith(0), QStringLiteral("Shared: no guests yet"));
    EXPECT_EQ(en.sharedWith(1), QStringLiteral("Shared with 1 person"));
    EXPECT_EQ(en.sharedWith(5), QStringLiteral("Shared with 5 people"));
    EXPECT_EQ(en.sharedTip(4), QStringLiteral("Shared, 4 guests"));
    EXPECT_EQ(en.closeWatchedTitle(2), QStringLiteral("2 people are watching this session. Close it?"));
    EXPECT_EQ(en.ended(QStringLiteral("time_limit")), QStringLiteral("The session reached its 8 hour limit."));
    EXPECT_EQ(en.ended(QStringLiteral("nonsense")), QStringLiteral("The session is no longer available."));
    EXPECT_EQ(en.ended(QStringLiteral("host_locked")),
              QStringLiteral("The host locked the app. The session has ended."));
    EXPECT_EQ(en.controlTaken(QString()), QStringLiteral("Host took back control."));
    EXPECT_EQ(en.waitingFor(QString()), QStringLiteral("Waiting for the host to let you in"));
    EXPECT_EQ(en.t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
    const std::pair<std::optional<core::Failure>, const char *> refusals[] = {
        {core::Failure{QStringLiteral("a|b"), std::nullopt}, "Could not join. Check the connection and try again."},
        {core::Failure{{}, core::Refusal(0, "sign_in_required", "x")},
         "Sign in to your Quorvane account to share a session."},
        {core::Failure{{}, core::Refusal(0, "share_active", "x")}, "This session is already shared."},
        {core::Failure{{}, core::Refusal(0, "network", "x|y")}, "Could not join. Check the connection and try again."},
        {core::Failure{{}, core::Refusal(0, "odd", "x")}, "Sharing did not work. Try again."},
    };
    for (const auto &[error, text] : refusals)
        EXPECT_EQ(en.refusal(error), QString::fromUtf8(text)) << error->text.toStdString();
    EXPECT_EQ(en.refusal(std::nullopt), QStringLiteral("Could not join. Check the connection and try again."));
}

TEST(ShareLinks, EachLinkGoesToItsOwner)
{
    using sharing::LinkRoute;
    const std::pair<const char *, LinkRoute> links[] = {
        {"ssh://bo@web-1.example", LinkRoute::ssh},
        {"quorvane://connect?host=web-1", LinkRoute::ssh},
        {"quorvane://join#v1.k3y", LinkRoute::join},
        {"  quorvane://join#v1.k3y ", LinkRoute::join},
        {"https://quorvane.com/join/#v1.k3y", LinkRoute::join},
        {"https://www.quorvane.com/account/", LinkRoute::account},
        {"https://quorvane.com/pricing", LinkRoute::none},
        {"https://elsewhere.example/join/#v1.k3y", LinkRoute::none},
        {"quorvane://vault", LinkRoute::none},
        {"not a link", LinkRoute::none},
    };
    for (const auto &[link, route] : links) EXPECT_EQ(sharing::routeOf(QString::fromUtf8(link)), route) << link;
}
