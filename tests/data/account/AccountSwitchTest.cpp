// The one-time notice after an account switch merged the previous vault.

#include "data/account/AccountSwitch.h"

#include <gtest/gtest.h>

namespace {

using account::AccountSwitch;
using account::MergeOutcome;

TEST(MergeNotice, TellsEachOutcomeOnceInTheUsersLanguage)
{
    struct Case {
        const char *name;
        std::optional<MergeOutcome> outcome;
        const char *language;
        bool ready;
        std::optional<QString> notice;
        bool keepsWaiting;
    };
    const std::optional<QString> none;
    const Case cases[] = {
        {"nothing merged", std::nullopt, "en", true, none, false},
        {"failed, not ready", MergeOutcome{0, true}, "en", false,
         QStringLiteral("The previous vault could not be merged. It is in Other vaults on this device."), false},
        {"one item", MergeOutcome{1, false}, "en", true, QStringLiteral("1 item is now in your account."), false},
        {"several items", MergeOutcome{12, false}, "en", true, QStringLiteral("12 items are now in your account."),
         false},
        {"no item", MergeOutcome{0, false}, "en", true, QStringLiteral("0 items are now in your account."), false},
        {"merged, not ready", MergeOutcome{3, false}, "en", false, none, true},
        {"Italian", MergeOutcome{1, false}, "it", true, QStringLiteral("1 elemento è ora nel tuo account."), false},
        {"Spanish", MergeOutcome{4, false}, "es", true, QStringLiteral("4 elementos están ahora en tu cuenta."), false},
        {"French 0 is singular", MergeOutcome{0, false}, "fr", true,
         QStringLiteral("0 élément est maintenant dans votre compte."), false},
        {"French plural", MergeOutcome{2, false}, "fr", true,
         QStringLiteral("2 éléments sont maintenant dans votre compte."), false},
        {"other language", MergeOutcome{2, false}, "de", true, QStringLiteral("2 items are now in your account."),
         false},
    };
    for (const Case &c : cases) {
        AccountSwitch::pendingMerge() = c.outcome;
        EXPECT_EQ(AccountSwitch::takeMergeNotice(QString::fromLatin1(c.language), c.ready), c.notice) << c.name;
        EXPECT_EQ(AccountSwitch::pendingMerge().has_value(), c.keepsWaiting) << c.name;
        // Handed out once: asking again, even when ready, gives nothing unless it was kept.
        if (!c.keepsWaiting) {
            EXPECT_EQ(AccountSwitch::takeMergeNotice(QStringLiteral("en"), true), none) << c.name;
        }
    }
    // A kept outcome is told once the status is there.
    AccountSwitch::pendingMerge() = MergeOutcome{3, false};
    EXPECT_EQ(AccountSwitch::takeMergeNotice(QStringLiteral("en"), false), none);
    EXPECT_EQ(AccountSwitch::takeMergeNotice(QStringLiteral("en"), true),
              QStringLiteral("3 items are now in your account."));
}

} // namespace
