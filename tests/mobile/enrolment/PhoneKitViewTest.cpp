// The recovery kit view: no way on before the kit was saved or copied, what a failed or cancelled
// save leaves, the secret copy that clears itself, and screenshots of the phone and the desktop.
#include "app/enrolment/views/PhoneKitView.h"
#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/enrolment/service/SecretClipboard.h"
#include "app/kit/T.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace phone_kit_view_test {

using enrolment::KitInfo;
using enrolment::KitTexts;
using enrolment::PhoneKitView;
using enrolment::SecretClipboard;
using testing_support::awaitTask;
using testing_support::spinUntil;

const KitInfo kKit{QStringLiteral("Q1-QVX7K2-9HD4M-WQ8ZR-6PLN3-BF5YJ"),
                   QStringLiteral("T8EA-5G8Y-Z5QF-017X-61NR-SKAE-2C12-C2Z9"), QStringLiteral("ann@example.com")};

// A save whose answer the test gives: true, false (cancelled) or a failure.
struct SaveDouble {
    enum class Answer { saved, cancelled, fails } answer = Answer::saved;
    int calls = 0;
    PhoneKitView::Save save()
    {
        return [this](KitInfo) -> QCoro::Task<bool> {
            ++calls;
            if (answer == Answer::fails) throw std::runtime_error("disk full");
            co_return answer == Answer::saved;
        };
    }
};

QWidget *child(PhoneKitView &view, const char *name) { return view.findChild<QWidget *>(QString::fromLatin1(name)); }

void click(PhoneKitView &view, const char *name)
{
    QWidget *target = child(view, name);
    ASSERT_NE(target, nullptr) << name;
    QTest::mouseClick(target, Qt::LeftButton);
}

TEST(PhoneKitView, ContinueComesOnlyAfterASaveAnsweredTrueOrACopy)
{
    struct Case {
        const char *what;
        SaveDouble::Answer answer;
        bool saved;
        bool failed;
    } cases[] = {
        {"saved", SaveDouble::Answer::saved, true, false},
        {"dialog cancelled", SaveDouble::Answer::cancelled, false, false},
        {"save failed", SaveDouble::Answer::fails, false, true},
    };
    for (const Case &c : cases) {
        SaveDouble saving{c.answer};
        QString copied;
        int continued = 0;
        PhoneKitView view(
            kKit, KitTexts::of("en"), [&] { ++continued; }, saving.save(),
            [&](QString text) -> QCoro::Task<void> {
                copied = text;
                co_return;
            });
        view.resize(390, 760);
        view.show();
        EXPECT_EQ(child(view, "kit-continue"), nullptr) << c.what;
        click(view, "kit-save");
        ASSERT_TRUE(spinUntil([&] { return saving.calls == 1 && !view.saving(); })) << c.what;
        EXPECT_EQ(view.saved(), c.saved) << c.what;
        EXPECT_EQ(view.saveFailed(), c.failed) << c.what;
        EXPECT_EQ(child(view, "kit-continue") != nullptr, c.saved) << c.what;
        EXPECT_EQ(child(view, "kit-save") != nullptr, !c.saved) << c.what;
        if (!c.saved) {
            // Copying is the other way to keep it, and the way on after a failed save.
            click(view, "kit-copy");
            ASSERT_TRUE(spinUntil([&] { return view.saved(); })) << c.what;
            EXPECT_EQ(copied,
                      "Quorvane recovery kit\n\nEmail: ann@example.com\nSecret Key: " + kKit.secretKey +
                          "\nRecovery code: " + kKit.recoveryCode)
                << c.what;
        }
        click(view, "kit-continue");
        EXPECT_EQ(continued, 1) << c.what;
    }
}

// The timer seam of the clipboard's own copy: the test runs the clearing itself.
struct Deferred {
    std::vector<std::function<void()>> actions;
    Deferred()
    {
        SecretClipboard::setAfter([this](std::chrono::seconds delay, QObject *, std::function<void()> action) {
            EXPECT_EQ(delay.count(), SecretClipboard::kSeconds);
            actions.push_back(std::move(action));
        });
    }
    ~Deferred() { SecretClipboard::setAfter(nullptr); }
    void runAll()
    {
        for (auto &action : std::exchange(actions, {})) action();
    }
};

TEST(SecretClipboardCopy, WithoutTheHostsServiceTheCopyIsHintedAndClearedWhileStillOurs)
{
    Deferred deferred;
    QClipboard *clipboard = QGuiApplication::clipboard();
    SecretClipboard::setMessenger(nullptr);
    awaitTask(SecretClipboard::copySecret("kit one"));
    ASSERT_NE(clipboard->mimeData(), nullptr);
    EXPECT_EQ(clipboard->text(), "kit one");
    EXPECT_TRUE(clipboard->mimeData()->hasFormat(SecretClipboard::kHint));
    ASSERT_EQ(deferred.actions.size(), 1u) << "a plain copy never stays without an end";
    deferred.runAll();
    EXPECT_TRUE(clipboard->text().isEmpty());

    // What the person copied since is left alone.
    awaitTask(SecretClipboard::copySecret("kit two"));
    clipboard->setText("something of mine");
    deferred.runAll();
    EXPECT_EQ(clipboard->text(), "something of mine");

    // A host without the service (no handler on the channel) gets the same.
    channels::BinaryMessenger lone;
    SecretClipboard::setMessenger(&lone);
    awaitTask(SecretClipboard::copySecret("kit three"));
    EXPECT_EQ(clipboard->text(), "kit three");
    EXPECT_EQ(deferred.actions.size(), 1u);
    deferred.runAll();
    EXPECT_TRUE(clipboard->text().isEmpty());

    // With the service, the host does it all.
    QVariantMap asked;
    const channels::MethodChannel host(&lone, QStringLiteral("quorvane/clipboard"));
    host.setMethodCallHandler([&](const channels::MethodCall &call, channels::MethodResult result) {
        asked = call.arguments.toMap();
        result.success(true);
    });
    awaitTask(SecretClipboard::copySecret("kit four"));
    EXPECT_EQ(asked.value("text").toString(), "kit four");
    EXPECT_EQ(asked.value("seconds").toInt(), 90);
    EXPECT_TRUE(deferred.actions.empty());
    SecretClipboard::setMessenger(nullptr);
}

TEST(PhoneKitView, Screenshots)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR "/kit-view");
    QDir().mkpath(dir);
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        const QString tone = brightness == kit::Brightness::dark ? "dark" : "light";
        struct Shot {
            const char *name;
            QSize size;
            bool failed;
            const char *language;
        } shots[] = {
            {"phone", {390, 844}, false, "en"},
            {"phone-failed-fr", {390, 844}, true, "fr"},
            {"desktop", {1100, 720}, false, "en"},
        };
        for (const Shot &shot : shots) {
            SaveDouble saving{shot.failed ? SaveDouble::Answer::fails : SaveDouble::Answer::cancelled};
            KitInfo kit = kKit;
            if (shot.failed) kit.email.reset();
            PhoneKitView view(
                kit, KitTexts::of(shot.language), [] {}, saving.save());
            mobile::Ws::setBrightness(&view, brightness);
            view.resize(shot.size);
            view.show();
            if (shot.failed) {
                click(view, "kit-save");
                ASSERT_TRUE(spinUntil([&] { return view.saveFailed(); }));
            }
            QApplication::processEvents();
            const QString file = QStringLiteral("%1/kit-%2-%3.png").arg(dir, shot.name, tone);
            EXPECT_TRUE(qv::test::savedReadable(&view, file)) << file.toStdString();
            // Nothing runs off the bottom.
            EXPECT_LE(child(view, "kit-copy")->geometry().bottom(), view.height()) << shot.name;
        }
    }
}

} // namespace phone_kit_view_test
