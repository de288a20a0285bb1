#include "tests/support/AwaitTask.h"

#include "terminal/InputGuard.h"
#include "terminal/PasteEncoding.h"

#include <QTimer>

#include <stdexcept>

#include <QCoroSignal>

#include <gtest/gtest.h>

using namespace terminal;
using testing_support::awaitTask;

namespace {

// A session and a core that record what the guard does.
struct Fixture {
    InputGuard::Target target{7, QStringLiteral("web-1"), false, false, {}};
    InputGuard::PasteCheck check;
    std::function<std::optional<QString>(const QString &)> judge = [](const QString &) { return std::nullopt; };
    std::optional<TypedLine::Input> typed;
    std::vector<QString> pasted;
    std::vector<QByteArray> sent;
    std::vector<QString> judged;
    std::vector<InputGuard::Question> asked;
    bool answer = true;
    bool deferAnswer = false;

    std::unique_ptr<InputGuard> guard(bool withHook = true)
    {
        InputGuard::Operations ops;
        ops.checkPaste = [this](uint64_t, const QString &) { return check; };
        ops.withoutHidden = [](const QString &t) { return QString(t).remove(QChar(0x200B)); };
        ops.checkCommand = [this](uint64_t, const QString &c) {
            judged.push_back(c);
            return judge(c);
        };
        ops.inputLine = [this](uint64_t) { return typed; };
        ops.paste = [this](const QString &t) { pasted.push_back(t); };
        ops.send = [this](const QByteArray &b) { sent.push_back(b); };
        auto g = std::make_unique<InputGuard>([this] { return target; }, ops);
        if (withHook)
            g->setConfirm([this](InputGuard::Question q) -> QCoro::Task<bool> {
                asked.push_back(q);
                if (deferAnswer) {
                    QTimer timer;
                    timer.setSingleShot(true);
                    timer.start(50);
                    co_await qCoro(&timer, &QTimer::timeout);
                }
                co_return answer;
            });
        return g;
    }
};

const QString zeroWidthSpace = QString(QChar(0x200B));

} // namespace

TEST(PasteChecks, DecidesWhatIsPastedAndWhatIsAsked)
{
    struct Case {
        const char *name;
        bool production, broadcast, withHook;
        InputGuard::PasteCheck check;
        QString text;
        QString pasted;
        std::optional<QStringList> lines; // none: pasted without a question
    };
    const QString hiddenText = QStringLiteral("ls") + zeroWidthSpace + QStringLiteral(" -la");
    const std::vector<Case> cases = {
        {"no findings in production", true, false, true, {}, QStringLiteral("ls"), QStringLiteral("ls"), std::nullopt},
        {"a warning in production",
         true,
         false,
         true,
         {false, false, {QStringLiteral("Runs at once")}},
         QStringLiteral("rm x\n"),
         QStringLiteral("rm x\n"),
         QStringList{QStringLiteral("On web-1"), QStringLiteral("Runs at once")}},
        {"a warning outside production",
         false,
         false,
         true,
         {false, false, {QStringLiteral("Runs at once")}},
         QStringLiteral("rm x\n"),
         QStringLiteral("rm x\n"),
         std::nullopt},
        {"the core asks to confirm",
         false,
         false,
         true,
         {false, true, {QStringLiteral("Several lines")}},
         QStringLiteral("a\nb"),
         QStringLiteral("a\nb"),
         QStringList{QStringLiteral("Several lines")}},
        {"hidden characters always ask and are removed",
         false,
         false,
         true,
         {true, false, {}},
         hiddenText,
         QStringLiteral("ls -la"),
         QStringList{QStringLiteral("Hidden characters will be removed.")}},
        {"hidden characters are removed without a hook too",
         true,
         false,
         false,
         {true, true, {QStringLiteral("w")}},
         hiddenText,
         QStringLiteral("ls -la"),
         std::nullopt},
        {"broadcast reaching production",
         false,
         true,
         true,
         {false, false, {QStringLiteral("w")}},
         QStringLiteral("x"),
         QStringLiteral("x"),
         QStringList{QStringLiteral("On db-1, db-2"), QStringLiteral("w")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.target.production = c.production;
        f.target.broadcastProduction = c.broadcast;
        f.target.productionNames = {QStringLiteral("db-1"), QStringLiteral("db-2")};
        f.check = c.check;
        auto guard = f.guard(c.withHook);
        awaitTask(guard->pasteChecked(c.text));
        ASSERT_EQ(f.pasted.size(), 1u);
        EXPECT_EQ(f.pasted[0], c.pasted);
        ASSERT_EQ(f.asked.size(), c.lines ? 1u : 0u);
        if (c.lines) {
            EXPECT_EQ(f.asked[0].lines, *c.lines);
            EXPECT_EQ(f.asked[0].title, QStringLiteral("Paste this?"));
            EXPECT_EQ(f.asked[0].confirmLabel, QStringLiteral("Paste"));
            EXPECT_EQ(f.asked[0].body, c.pasted) << "the question shows exactly what will be pasted";
        }
    }
}

TEST(PasteChecks, LongPastesShowTheirStartAndDeclineSendsNothing)
{
    struct Case {
        QString text;
        QString body;
    };
    const QString four(4000, QLatin1Char('x'));
    const QString pair = QStringLiteral("\U0001F600");
    const Case cases[] = {
        {four, four},
        {QString(5000, QLatin1Char('x')), four + QStringLiteral("...")},
        // A character of two UTF-16 units across the cut is left out whole.
        {QString(3999, QLatin1Char('x')) + pair + QStringLiteral("y"),
         QString(3999, QLatin1Char('x')) + QStringLiteral("...")},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.check.confirm = true;
        auto guard = f.guard();
        awaitTask(guard->pasteChecked(c.text));
        ASSERT_EQ(f.asked.size(), 1u);
        EXPECT_EQ(f.asked[0].body, c.body);
        ASSERT_EQ(f.pasted.size(), 1u);
        EXPECT_EQ(f.pasted[0], c.text) << "everything is pasted";
    }

    Fixture declined;
    declined.check.confirm = true;
    declined.answer = false;
    auto g = declined.guard();
    awaitTask(g->pasteChecked(QStringLiteral("x")));
    EXPECT_TRUE(declined.pasted.empty());
}

TEST(RunChecks, ReturnInProduction)
{
    Fixture f;
    f.target.production = true;
    f.typed = TypedLine::Input{QStringLiteral("user@web-1:~$ rm -rf /srv"), false};
    f.judge = [](const QString &c) -> std::optional<QString> {
        if (c.startsWith(QStringLiteral("rm -rf"))) return QStringLiteral("Deletes a folder tree");
        return std::nullopt;
    };
    f.answer = false;
    f.deferAnswer = true;
    auto guard = f.guard();
    bool firstDone = false, firstSent = true;
    // The lambda outlives its coroutine frame: it is kept in a variable, not a temporary.
    auto pressReturn = [&]() -> QCoro::Task<void> {
        firstSent = co_await guard->submitLine();
        firstDone = true;
    };
    auto first = pressReturn();
    EXPECT_TRUE(guard->asking());
    EXPECT_FALSE(awaitTask(guard->submitLine())) << "a second Return while the question is open is dropped";
    ASSERT_TRUE(testing_support::spinUntil([&] { return firstDone; }));
    EXPECT_FALSE(firstSent);
    EXPECT_FALSE(guard->asking());
    EXPECT_TRUE(f.sent.empty());
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0].title, QStringLiteral("Run this on production?"));
    EXPECT_EQ(f.asked[0].body, QStringLiteral("user@web-1:~$ rm -rf /srv"));
    EXPECT_EQ(f.asked[0].lines, (QStringList{QStringLiteral("On web-1"), QStringLiteral("Deletes a folder tree")}));

    f.answer = true;
    f.deferAnswer = false;
    EXPECT_TRUE(awaitTask(guard->submitLine()));
    EXPECT_EQ(f.sent, std::vector<QByteArray>{QByteArray("\r")});
}

TEST(RunChecks, OutsideProductionNothingIsAsked)
{
    Fixture f;
    f.typed = TypedLine::Input{QStringLiteral("rm -rf /srv"), true};
    f.judge = [](const QString &) { return QStringLiteral("always"); };
    auto guard = f.guard();
    EXPECT_TRUE(awaitTask(guard->submitLine()));
    awaitTask(guard->runChecked(QStringLiteral("reboot")));
    EXPECT_TRUE(f.asked.empty());
    EXPECT_TRUE(f.judged.empty());
    EXPECT_EQ(f.sent, (std::vector<QByteArray>{"\r", "reboot\r"}));

    f.target.production = true;
    f.answer = false;
    awaitTask(guard->runChecked(QStringLiteral("reboot")));
    EXPECT_EQ(f.sent.size(), 2u) << "declined";
    EXPECT_EQ(f.asked.back().body, QStringLiteral("reboot"));
    EXPECT_EQ(f.asked.back().confirmLabel, QStringLiteral("Run it"));
}

TEST(TypedLines, PromptsWordStartsAndEquality)
{
    EXPECT_EQ(TypedLine::withoutPrompt(QStringLiteral("user@h:~$  ls -l ")), QStringLiteral("ls -l"));
    EXPECT_EQ(TypedLine::withoutPrompt(QString::fromUtf8("~/src ❯ git push")), QStringLiteral("git push"));
    EXPECT_EQ(TypedLine::withoutPrompt(QStringLiteral("plain")), QStringLiteral("plain"));

    const TypedLine inexact = TypedLine::of({QStringLiteral("  root@db:/# dd if=/dev/zero  "), false}, 3);
    EXPECT_EQ(inexact.text, QStringLiteral("root@db:/# dd if=/dev/zero"));
    EXPECT_EQ(inexact.command, QStringLiteral("dd if=/dev/zero"));
    std::vector<QString> tried;
    auto risk = inexact.risk([&](uint64_t id, const QString &c) -> std::optional<QString> {
        EXPECT_EQ(id, 3u);
        tried.push_back(c);
        if (c.startsWith(QStringLiteral("dd "))) return QStringLiteral("Overwrites a disk");
        return std::nullopt;
    });
    EXPECT_EQ(risk, QStringLiteral("Overwrites a disk"));
    EXPECT_EQ(tried,
              (std::vector<QString>{QStringLiteral("root@db:/# dd if=/dev/zero"), QStringLiteral("dd if=/dev/zero")}));

    QStringList words;
    for (int i = 0; i < 40; ++i) words << QStringLiteral("w%1").arg(i);
    const TypedLine long40 = TypedLine::of({words.join(QLatin1Char(' ')), false}, 1);
    int calls = 0;
    EXPECT_FALSE(long40.risk([&](uint64_t, const QString &) -> std::optional<QString> {
        ++calls;
        return std::nullopt;
    }));
    EXPECT_EQ(calls, TypedLine::maxWordStarts);

    const TypedLine emptyExact = TypedLine::of({QStringLiteral("  "), true}, 1);
    EXPECT_FALSE(emptyExact.risk([](uint64_t, const QString &) { return QStringLiteral("never"); }));

    const TypedLine a = TypedLine::of({QStringLiteral("ls"), true}, 1);
    const TypedLine b = TypedLine::of({QStringLiteral("ls"), true}, 2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, TypedLine::of({QStringLiteral("ls"), false}, 1));
}

TEST(PasteEncodingTest, LineEndsAndBracketedPaste)
{
    const QString text = QStringLiteral("a\r\nb\nc");
    EXPECT_EQ(encodePaste(text, false), QStringLiteral("a\rb\rc"));
    EXPECT_EQ(encodePaste(text, true), QStringLiteral("\x1b[200~a\rb\rc\x1b[201~"));
    const QString sneaky = QStringLiteral("x\x1b[201~rm -rf ~\n") + QChar(0x9B) + QStringLiteral("201~y");
    EXPECT_EQ(encodePaste(sneaky, true), QStringLiteral("\x1b[200~xrm -rf ~\ry\x1b[201~"));
    EXPECT_EQ(encodePaste(QStringLiteral("x\x1b[201~"), false), QStringLiteral("x\x1b[201~"));
    EXPECT_EQ(snippetText(QStringLiteral("make\n\n")), QStringLiteral("make"));
    EXPECT_EQ(snippetText(QStringLiteral("\n")), QString());
}

TEST(GuardTextsTest, Languages)
{
    EXPECT_EQ(GuardTexts::of(QStringLiteral("fr")).pasteQuestion, QString::fromUtf8("Coller ce texte\u00A0?"));
    EXPECT_EQ(GuardTexts::of(QStringLiteral("es")).runButton, QStringLiteral("Ejecutar"));
    EXPECT_EQ(GuardTexts::of(QStringLiteral("it")).locationPrefix, QStringLiteral("Su "));
    EXPECT_EQ(GuardTexts::of(QStringLiteral("de")).runQuestion, QStringLiteral("Run this on production?"));
}

TEST(GuardFailures, AFailingCoreCallIsReportedAndNothingIsSent)
{
    Fixture f;
    f.target.production = true;
    std::vector<std::string> failures;
    auto guardWith = [&](auto breakIt) {
        InputGuard::Operations ops;
        ops.checkPaste = [&](uint64_t, const QString &) { return f.check; };
        ops.withoutHidden = [](const QString &t) { return t; };
        ops.checkCommand = [](uint64_t, const QString &) { return std::optional<QString>(); };
        ops.inputLine = [](uint64_t) {
            return std::optional<TypedLine::Input>(TypedLine::Input{QStringLiteral("ls"), true});
        };
        ops.paste = [&](const QString &t) { f.pasted.push_back(t); };
        ops.send = [&](const QByteArray &b) { f.sent.push_back(b); };
        ops.failed = [&](const std::exception &e) { failures.push_back(e.what()); };
        breakIt(ops);
        auto guard = std::make_unique<InputGuard>([&] { return f.target; }, ops);
        guard->setConfirm([](InputGuard::Question) -> QCoro::Task<bool> { co_return true; });
        return guard;
    };
    const auto fail = [] { throw std::runtime_error("core panic"); };

    awaitTask(guardWith([&](auto &ops) {
                  ops.checkPaste = [&](uint64_t, const QString &) -> InputGuard::PasteCheck {
                      fail();
                      return {};
                  };
              })->pasteChecked(QStringLiteral("ls")));
    awaitTask(guardWith([&](auto &ops) {
                  ops.checkCommand = [&](uint64_t, const QString &) -> std::optional<QString> {
                      fail();
                      return {};
                  };
              })->runChecked(QStringLiteral("ls")));
    EXPECT_FALSE(awaitTask(guardWith([&](auto &ops) {
                               ops.inputLine = [&](uint64_t) -> std::optional<TypedLine::Input> {
                                   fail();
                                   return {};
                               };
                           })->submitLine()));
    EXPECT_FALSE(
        awaitTask(guardWith([&](auto &ops) { ops.send = [&](const QByteArray &) { fail(); }; })->submitLine()));
    EXPECT_EQ(failures, (std::vector<std::string>(4, "core panic")));
    EXPECT_TRUE(f.pasted.empty());
    EXPECT_TRUE(f.sent.empty());
}
