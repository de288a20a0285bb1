// The approving device's review of a new device's request, against a core seam that answers at
// once: far requests, the Secret Key prompt, wrong and spent codes, the owner's check, denial and
// a request answered elsewhere.
#include "data/enrolment/ApproveReview.h"
#include "tests/support/CoreFailures.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace enrolment;

namespace approve_review_test {

struct FakeApi final : ApproveApi {
    std::vector<QString> calls;
    bool missing = false;
    std::optional<std::string> offerFails, denyFails, keyFails;
    bool ready = true;
    std::vector<wire::CodeResult> checks;
    QString checkedCode;

    QCoro::Task<void> offer(QString) override
    {
        calls.push_back(QStringLiteral("offer"));
        if (offerFails) testing_support::throwReply(*offerFails);
        co_return;
    }
    QCoro::Task<bool> offerReady(QString) override
    {
        calls.push_back(QStringLiteral("ready"));
        co_return ready;
    }
    QCoro::Task<wire::CodeResult> offerCheck(QString, QString code) override
    {
        calls.push_back(QStringLiteral("check"));
        checkedCode = code;
        wire::CodeResult r = checks.empty() ? wire::CodeResult{"match", 5} : checks.front();
        if (!checks.empty()) checks.erase(checks.begin());
        co_return r;
    }
    QCoro::Task<void> offerApprove(QString) override
    {
        calls.push_back(QStringLiteral("approve"));
        co_return;
    }
    QCoro::Task<void> deny(QString) override
    {
        calls.push_back(QStringLiteral("deny"));
        if (denyFails) testing_support::throwReply(*denyFails);
        co_return;
    }
    bool missingSecretKey() override { return missing; }
    QCoro::Task<void> saveSecretKey(QString) override
    {
        calls.push_back(QStringLiteral("saveKey"));
        if (keyFails) testing_support::throwReply(*keyFails);
        missing = false;
        co_return;
    }
};

wire::EnrolRequestItem request(bool far = false)
{
    wire::EnrolRequestItem r;
    r.id = "req-1";
    r.deviceName = "phone";
    r.far = far;
    return r;
}

struct Review {
    std::shared_ptr<FakeApi> api = std::make_shared<FakeApi>();
    OwnerCheck owner = OwnerCheck::ok;
    std::unique_ptr<ApproveReview> review;
    std::optional<std::pair<QString, bool>> finished;
    explicit Review(bool far = false)
    {
        review = std::make_unique<ApproveReview>(
            request(far), api, [this](QString, QString) -> QCoro::Task<OwnerCheck> { co_return owner; },
            QStringLiteral("en"));
        QObject::connect(review.get(), &ApproveReview::finished, [this](const QString &toast, bool approved) {
            finished = {toast, approved};
        });
    }
    // Offer, then the readiness poll's tick.
    void toReady()
    {
        review->review();
        ASSERT_NE(review->pollTimer(), nullptr);
        review->pollTimer()->appStateChanged(Qt::ApplicationHidden);
        review->pollTimer()->appStateChanged(Qt::ApplicationActive); // ticks at once when back
        ASSERT_TRUE(review->offerReady());
    }
};

TEST(ApproveReview, AFarRequestWaitsForItsAcknowledgementAndAWholeCodeMayHoldOneBlank)
{
    Review r(true);
    EXPECT_FALSE(r.review->canReview());
    r.review->review();
    EXPECT_TRUE(r.api->calls.empty());
    r.review->acknowledgeFar();
    EXPECT_TRUE(r.review->canReview());
    r.toReady();
    const std::pair<const char *, bool> codes[] = {
        {"123456", true}, {"123 456", true},  {"000 000", true},
        {"12345", false}, {"12 3456", false}, {"abc def", false},
    };
    for (const auto &[typed, whole] : codes) EXPECT_EQ(isWholeCode(QString::fromUtf8(typed)), whole) << typed;
    r.review->setCode(QStringLiteral("000 000"));
    EXPECT_TRUE(r.review->canApprove());
    r.review->approve();
    EXPECT_EQ(r.api->checkedCode, QStringLiteral("000 000"));
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.finished->second);
    EXPECT_EQ(r.api->calls, (std::vector<QString>{"offer", "ready", "check", "approve"}));
}

TEST(ApproveReview, TheSecretKeyPromptComesBeforeTheOfferOrAfterItsRefusal)
{
    Review missing;
    missing.api->missing = true;
    missing.review->review();
    EXPECT_TRUE(missing.review->needsSecretKey());
    EXPECT_TRUE(missing.api->calls.empty());
    missing.review->setTypedSecretKey(QStringLiteral("Q1-..."));
    missing.review->submitSecretKey();
    EXPECT_FALSE(missing.review->needsSecretKey());
    EXPECT_EQ(missing.api->calls, (std::vector<QString>{"saveKey", "offer"})) << "the review starts by itself";

    Review refused;
    refused.api->offerFails = "403|secret_key_required|x";
    refused.review->review();
    EXPECT_TRUE(refused.review->needsSecretKey());
    EXPECT_FALSE(refused.review->reviewing());
    EXPECT_FALSE(refused.review->error());

    Review typo;
    typo.api->missing = true;
    typo.api->keyFails = "0|secret_key_invalid|x";
    typo.review->review();
    typo.review->submitSecretKey();
    EXPECT_TRUE(typo.review->needsSecretKey());
    EXPECT_EQ(typo.review->error(), QStringLiteral("This Secret Key has a typo. Check it against your recovery kit."));
}

TEST(ApproveReview, WrongCodesCountDownUntilTheRequestIsDenied)
{
    Review r;
    r.api->checks = {{"wrong", 2}, {"wrong", 1}, {"denied", 0}};
    r.toReady();
    const char *texts[] = {"Wrong code. 2 tries left.", "Wrong code. 1 try left."};
    for (const char *text : texts) {
        r.review->setCode(QStringLiteral("111111"));
        r.review->approve();
        EXPECT_EQ(r.review->error(), QString::fromUtf8(text));
        EXPECT_TRUE(r.review->code().isEmpty()) << "the field is cleared";
        EXPECT_FALSE(r.finished);
    }
    r.review->setCode(QStringLiteral("111111"));
    r.review->approve();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.finished->first, QStringLiteral("Too many wrong codes. The request was denied."));
    EXPECT_FALSE(r.finished->second);
    EXPECT_EQ(std::count(r.api->calls.begin(), r.api->calls.end(), QStringLiteral("approve")), 0);
}

TEST(ApproveReview, TheOwnersCheckDecidesAndDenyGoneAndARelayMismatchEndAsTheySay)
{
    Review unavailable;
    unavailable.owner = OwnerCheck::unavailable;
    unavailable.toReady();
    unavailable.review->setCode(QStringLiteral("123456"));
    unavailable.review->approve();
    EXPECT_EQ(unavailable.review->error(),
              QStringLiteral("Set a passcode on this device first: it is asked before approving."));
    EXPECT_FALSE(unavailable.finished);

    Review cancelled;
    cancelled.owner = OwnerCheck::cancelled;
    cancelled.toReady();
    cancelled.review->setCode(QStringLiteral("123456"));
    cancelled.review->approve();
    EXPECT_FALSE(cancelled.review->error());
    EXPECT_FALSE(cancelled.review->busy());
    EXPECT_EQ(std::count(cancelled.api->calls.begin(), cancelled.api->calls.end(), QStringLiteral("approve")), 0);

    Review denied;
    denied.api->denyFails = "0|network|down";
    denied.review->deny();
    ASSERT_TRUE(denied.finished) << "a failed deny still closes";
    denied.review->gone();
    denied.review->deny();
    EXPECT_EQ(std::count(denied.api->calls.begin(), denied.api->calls.end(), QStringLiteral("deny")), 1);

    Review gone;
    gone.review->gone();
    EXPECT_TRUE(gone.finished);

    Review mismatch;
    mismatch.api->offerFails = "0|sign_in_mismatch|the keys differ";
    mismatch.review->review();
    EXPECT_EQ(mismatch.review->error(), QStringLiteral("The device could not be added. Try again."));
}

} // namespace approve_review_test
