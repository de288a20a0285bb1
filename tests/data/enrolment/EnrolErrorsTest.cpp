// The enrolment and Secret Key error texts, by the refusal code the core refuses with.
#include "data/enrolment/EnrolErrors.h"
#include "data/enrolment/LinkDevice.h"
#include "tests/support/CoreFailures.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace enrol_errors_test {

using namespace enrolment;
using testing_support::replyFailure;

TEST(EnrolErrors, TextsFollowTheRefusalCode)
{
    const struct Case {
        const char *line;
        std::optional<const char *> secretKeyText;
        const char *enrolText;
    } cases[] = {
        {"400|secret_key_invalid|bad", "This Secret Key has a typo. Check it against your recovery kit.",
         "This Secret Key has a typo. Check it against your recovery kit."},
        {"401|secret_key_other_account|x", "This Secret Key is for another account.",
         "This Secret Key is for another account."},
        {"410|enrolment_gone|", "The request expired. Ask again.", "The request expired. Ask again."},
        {"0|secret_key_required|no key", std::nullopt,
         "To approve, this device needs your Secret Key. Type it from your recovery kit: it stays saved here."},
        {"409|enrolment_state|taken", std::nullopt, "Another device already answered this request."},
        {"0|network|connection refused", std::nullopt, "The server cannot be reached."},
        {"400|invalid_input|not a code", std::nullopt, "This is not a Quorvane device code."},
        {"429|rate_limited|Try again in 30 seconds", std::nullopt, "The device could not be added. Try again."},
        // A detail may itself hold "|", and a reference may follow.
        {"500|internal|a|b|ref=QV-1234", std::nullopt, "The device could not be added. Try again."},
        {"no fields at all", std::nullopt, "The device could not be added. Try again."},
        // The code is compared as it stands: a padded one is another code.
        {"0| network|x", std::nullopt, "The device could not be added. Try again."},
    };
    for (const Case &c : cases) {
        const auto text = secretKeyErrorText("en", replyFailure(c.line));
        EXPECT_EQ(text.has_value(), c.secretKeyText.has_value()) << c.line;
        if (text && c.secretKeyText) {
            EXPECT_EQ(*text, QString::fromUtf8(*c.secretKeyText)) << c.line;
        }
        EXPECT_EQ(enrolErrorText("en", replyFailure(c.line)), QString::fromUtf8(c.enrolText)) << c.line;
    }
    EXPECT_TRUE(needsSecretKey(replyFailure("0|secret_key_required|")));
    EXPECT_FALSE(needsSecretKey(replyFailure("0|secret_key_invalid|")));
    EXPECT_EQ(enrolment::refusalCode(core::Refusal(401, "wrong_login", "x")), QStringLiteral("wrong_login"));
    EXPECT_EQ(enrolment::refusalCode(std::runtime_error("401|wrong_login|x")), std::nullopt)
        << "only a refusal has a code";
    EXPECT_EQ(enrolment::refusalCode(replyFailure("plain")), std::nullopt);
}

TEST(EnrolErrors, EveryLanguageHasItsOwnTexts)
{
    const char *codes[] = {"secret_key_invalid", "secret_key_other_account",
                           "enrolment_gone",     "secret_key_required",
                           "enrolment_state",    "network",
                           "invalid_input",      "rate_limited"};
    for (const char *language : {"es", "fr", "it"}) {
        std::set<QString> seen;
        for (const char *code : codes) {
            const core::Failure line{{}, core::Refusal(0, code, "x")};
            const QString text = enrolErrorText(QString::fromLatin1(language), line);
            EXPECT_FALSE(text.isEmpty()) << language << " " << code;
            EXPECT_NE(text, enrolErrorText("en", line)) << language << " " << code;
            seen.insert(text);
        }
        EXPECT_EQ(seen.size(), std::size(codes)) << language;
    }
    EXPECT_EQ(enrolErrorText("de", replyFailure("0|network|x")), enrolErrorText("en", replyFailure("0|network|x")))
        << "English otherwise";
}

// The kind and model line of a device asking to sign in: the kind by platform, the model the
// other device's words without controls, cut at 40.
TEST(EnrolErrors, TheAskingDeviceIsNamedByPlatformAndModel)
{
    const struct Case {
        uint8_t platform;
        std::string model;
        const char *shown;
    } cases[] = {
        {1, "iPad13,8", "iPad, iPad13,8"},
        {1, "iPhone15,2", "iPhone, iPhone15,2"},
        {2, "", "Android"},
        {3, "ThinkPad X1", "ThinkPad X1"},
        {3, "MacBookPro18,3", "Mac, MacBookPro18,3"},
        {4, "", ""},
        {2, " Pixel\x07 8\n", "Android, Pixel 8"},
        {3, std::string(50, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    };
    for (const Case &c : cases) {
        wire::SignInRequestItem request;
        request.platform = c.platform;
        request.deviceModel = c.model;
        EXPECT_EQ(deviceKindText(request).toStdString(), c.shown) << c.model;
    }
}

} // namespace enrol_errors_test
