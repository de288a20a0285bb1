// The phone editor's version history over doubles of the core: the text, difference, size, time
// and error helpers it shows through, the file history's preparation, the edit session's saves,
// and the history and version pages themselves, with screenshots dark and light.

#include "data/editor/EditSession.h"
#include "data/editor/EditorFlow.h"
#include "data/editor/FileHistory.h"
#include "data/editor/TextDiff.h"
#include "data/editor/TextDocument.h"
#include "l10n/EditorTexts.h"
#include "mobile/editor/versions/DiffView.h"
#include "mobile/editor/versions/FileHistoryClearRow.h"
#include "mobile/editor/versions/VersionHistoryPage.h"
#include "mobile/editor/versions/VersionPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QDir>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace versions_test {

using namespace editor;

void versionsSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

QByteArray bytesOf(const char *text) { return QByteArray(text); }

// --- Texts, differences, sizes, times and errors -------------------------------------------------

TEST(EditorText, DecodesAndEncodesAsTheFileWasWritten)
{
    const auto empty = decodeText({}, QStringLiteral("a.txt"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->format, (TextFormat{TextEncoding::utf8, false, LineEnding::none}));
    EXPECT_EQ(encodeText(QStringLiteral("a\nb\n"), empty->format).second.lineEnding, LineEnding::lf);

    EXPECT_FALSE(decodeText("plain", QStringLiteral("A.PNG")));
    EXPECT_TRUE(decodeText("plain", QStringLiteral(".png")));
    EXPECT_FALSE(decodeText(QByteArray("a\0b", 3), QStringLiteral("a")));
    QByteArray five(95, 'a'), six(94, 'a');
    five += QByteArray(5, '\x01');
    six += QByteArray(6, '\x01');
    EXPECT_TRUE(decodeText(five, QStringLiteral("f")));
    EXPECT_FALSE(decodeText(six, QStringLiteral("f")));
    EXPECT_FALSE(decodeText("\xEF\xBB\xBF\xFF", QStringLiteral("f")));
    const auto latin = decodeText("caf\xE9", QStringLiteral("f"));
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->text, QString::fromUtf8("café"));
    EXPECT_EQ(latin->format.encoding, TextEncoding::latin1);

    const auto crlf = decodeText("a\r\nb\r\n", QStringLiteral("f"));
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->text, QStringLiteral("a\nb\n"));
    EXPECT_EQ(encodeText(crlf->text, crlf->format).first, QByteArray("a\r\nb\r\n"));
    const auto mixed = decodeText("a\r\nb\n", QStringLiteral("f"));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->format.lineEnding, LineEnding::mixed);
    EXPECT_EQ(encodeText(mixed->text, mixed->format).first, QByteArray("a\r\nb\n"));

    const TextFormat latin1{TextEncoding::latin1, false, LineEnding::lf};
    EXPECT_EQ(encodeText(QString(QChar(0xE9)), latin1).first, QByteArray("\xE9"));
    const auto euro = encodeText(QString(QChar(0x20AC)), latin1);
    EXPECT_EQ(euro.first, QByteArray("\xE2\x82\xAC"));
    EXPECT_EQ(euro.second.encoding, TextEncoding::utf8);
    EXPECT_EQ(modeText(0100644), QStringLiteral("rw-r--r--"));
}

TEST(EditorText, DiffsLinesAndCutsHunksWithContext)
{
    const auto lines = diffLines(QStringLiteral("a\nb\nc\n"), QStringLiteral("a\nx\nc"));
    const QList<DiffLine> expected{{DiffKind::same, QStringLiteral("a"), 1, 1},
                                   {DiffKind::removed, QStringLiteral("b"), 2, std::nullopt},
                                   {DiffKind::added, QStringLiteral("x"), std::nullopt, 2},
                                   {DiffKind::same, QStringLiteral("c"), 3, 3}};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(diffHunks(diffLines(QStringLiteral("same\n"), QStringLiteral("same"))).isEmpty());
    const auto added = diffLines({}, QStringLiteral("one\ntwo\n"));
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[1], (DiffLine{DiffKind::added, QStringLiteral("two"), std::nullopt, 2}));
    EXPECT_EQ(diffCounts(added).added, 2);

    // Two changes 6 unchanged lines apart share a hunk; 7 apart do not.
    const auto numbered = [](int n, std::initializer_list<int> changed) {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out << (std::find(changed.begin(), changed.end(), i) != changed.end() ? QStringLiteral("changed %1").arg(i)
                                                                                  : QString::number(i));
        return out.join(QLatin1Char('\n'));
    };
    const QString base = numbered(30, {});
    EXPECT_EQ(diffHunks(diffLines(base, numbered(30, {5, 12}))).size(), 1);
    EXPECT_EQ(diffHunks(diffLines(base, numbered(30, {5, 13}))).size(), 2);
    const auto hunk = diffHunks(diffLines(base, numbered(30, {10})));
    ASSERT_EQ(hunk.size(), 1);
    EXPECT_EQ(hunk[0].lines.size(), 3 + 2 + 3);
}

TEST(EditorText, SizesTimesAndLanguages)
{
    const std::pair<qint64, const char *> sizes[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1'048'575, "1024.0 KB"}, {1'048'576, "1.0 MB"}};
    for (const auto &[bytes, text] : sizes) EXPECT_EQ(editorSize(bytes), QString::fromLatin1(text)) << bytes;

    const QDateTime now(QDate(2026, 12, 17), QTime(15, 30, 0));
    EXPECT_EQ(versionWhen(QStringLiteral("en"), QDateTime(QDate(2026, 12, 17), QTime(9, 5, 7)), now),
              QStringLiteral("09:05:07"));
    EXPECT_EQ(versionWhen(QStringLiteral("en"), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 0)), now),
              QStringLiteral("Dec 16, 2026 23:59"));
    EXPECT_EQ(versionWhen(QStringLiteral("fr"), QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0)), now),
              QStringLiteral("2 mars 2026 08:00"));

    EXPECT_EQ(ET(QStringLiteral("pt-BR")).t(QStringLiteral("historyEmpty")), QStringLiteral("No earlier versions"));
    EXPECT_EQ(ET(QStringLiteral("fr-CA")).language(), QStringLiteral("fr"));
    for (const char *language : {"en", "es", "fr", "it"})
        for (const char *key : {"historyTitle", "historyEmpty", "historyEmptyText", "sizeLine", "history", "restore",
                                "changesTitle", "noDifferences", "diffCounts"})
            EXPECT_NE(ET(QString::fromLatin1(language)).t(QString::fromLatin1(key)), QString::fromLatin1(key));
}

// --- Doubles of the core ---------------------------------------------------------------------------

struct MemoryStore final : FileHistoryStore {
    struct Kept {
        FileVersion version;
        QByteArray bytes;
        QString path, serverId;
    };
    QList<Kept> kept;
    int prepares = 0;
    int failPrepares = 0;
    std::optional<QString> listError;
    QTimer release; // while `hold`, listing waits for it
    bool hold = false;
    int next = 0;

    MemoryStore() { release.setSingleShot(true); }
    QCoro::Task<void> prepare(qint64) override
    {
        ++prepares;
        // Answers on a later turn of the event loop, as the core does.
        QTimer later;
        later.setSingleShot(true);
        later.start(0);
        co_await qCoro(&later, &QTimer::timeout);
        if (failPrepares > 0) {
            --failPrepares;
            throw std::runtime_error("no keyring");
        }
    }
    QCoro::Task<FileVersion> add(qint64 nowMs, QByteArray bytes, QString path, QString serverId,
                                 QString serverLabel) override
    {
        FileVersion v{QStringLiteral("v%1").arg(++next), serverLabel, QDateTime::fromMSecsSinceEpoch(nowMs),
                      bytes.size()};
        kept.prepend({v, bytes, path, serverId});
        co_return v;
    }
    QCoro::Task<QList<FileVersion>> list(std::optional<QString> path, std::optional<QString> serverId) override
    {
        if (hold) co_await qCoro(&release, &QTimer::timeout);
        if (listError) throw std::runtime_error(listError->toStdString());
        QList<FileVersion> out;
        for (const auto &k : kept)
            if ((!path || k.path == *path) && (!serverId || k.serverId == *serverId)) out.append(k.version);
        co_return out;
    }
    QCoro::Task<QByteArray> read(QString id) override
    {
        for (const auto &k : kept)
            if (k.version.id == id) co_return k.bytes;
        throw std::runtime_error("this version is no longer kept");
    }
    QCoro::Task<void> clear() override
    {
        kept.clear();
        co_return;
    }
    QCoro::Task<qint64> usedBytes() override
    {
        qint64 sum = 0;
        for (const auto &k : kept) sum += k.bytes.size();
        co_return sum;
    }
};

wire::EditFile fileOf(const QString &path, const QByteArray &content, uint64_t stampId)
{
    wire::EditFile f;
    f.path = path.toStdString();
    f.item.name = path.section(QLatin1Char('/'), -1).toStdString();
    f.item.path = f.path;
    f.item.size = uint64_t(content.size());
    f.content.assign(content.cbegin(), content.cend());
    f.stamp.field0 = stampId;
    return f;
}

struct ScriptedBackend final : EditBackend {
    QByteArray onServer = "v1\n";
    uint64_t stampId = 1;
    std::optional<wire::EditSave> answer; // instead of writing
    QList<std::optional<wire::EditStamp>> sentStamps;
    QList<QByteArray> written;

    QCoro::Task<wire::EditOpen> open(QString path) override
    {
        co_return wire::EditOpenOpened{fileOf(path, onServer, stampId)};
    }
    QCoro::Task<wire::EditSave> save(QString path, QByteArray bytes, std::optional<wire::EditStamp> stamp,
                                     SaveWay) override
    {
        sentStamps.append(stamp);
        if (answer) co_return *answer;
        written.append(bytes);
        onServer = bytes;
        const wire::EditFile f = fileOf(path, bytes, ++stampId);
        co_return wire::EditSaveSaved{f.item, f.stamp};
    }
    QCoro::Task<wire::EditFile> create(QString path) override { co_return fileOf(path, {}, ++stampId); }
};

TEST(FileHistoryPreparation, OnePreparationForCallsThatOverlapAndARetryAfterAFailure)
{
    auto store = std::make_shared<MemoryStore>();
    FileHistory history(store);
    store->failPrepares = 1;
    EXPECT_THROW(awaitTask(history.versions(QStringLiteral("/a"), QStringLiteral("h"))), std::runtime_error);
    EXPECT_EQ(store->prepares, 1);
    // The next use prepares again; two calls issued together share that one preparation.
    auto first = history.usage();
    auto second = history.versions(QStringLiteral("/a"), QStringLiteral("h"));
    EXPECT_EQ(awaitTask(std::move(first)).count, 0);
    EXPECT_TRUE(awaitTask(std::move(second)).isEmpty());
    EXPECT_EQ(store->prepares, 2);
    awaitTask(history.versions(QStringLiteral("/a"), QStringLiteral("h")));
    EXPECT_EQ(store->prepares, 2);
}

TEST(EditSessionSaves, KeepTheReplacedBytesBeforeEachWrite)
{
    auto store = std::make_shared<MemoryStore>();
    FileHistory history(store);
    auto backend = std::make_shared<ScriptedBackend>();
    EditSession session(backend, QStringLiteral("/srv/app.conf"), false, QStringLiteral("h1"), QStringLiteral("web"),
                        &history);
    awaitTask(session.load());
    ASSERT_EQ(session.state, EditState::ready);
    EXPECT_EQ(session.text, QStringLiteral("v1\n"));

    EXPECT_TRUE(std::holds_alternative<SaveDone>(
        awaitTask(session.saveBytes("v2\n", false, SaveWay::replace, QStringLiteral("v2\n"), session.nextFormat))));
    ASSERT_EQ(store->kept.size(), 1);
    EXPECT_EQ(store->kept[0].bytes, QByteArray("v1\n"));
    EXPECT_EQ(backend->sentStamps.last()->field0, 1u);
    // Forced: no stamp goes.
    awaitTask(session.saveBytes("v3\n", true, SaveWay::replace));
    EXPECT_FALSE(backend->sentStamps.last().has_value());
    EXPECT_EQ(session.text, QStringLiteral("v3\n"));

    // A refused attempt keeps the bytes too, and leaves the session as it was.
    backend->answer = wire::EditSaveChanged{std::nullopt};
    const SaveResult conflict = awaitTask(session.saveBytes("v4\n", false, SaveWay::replace));
    ASSERT_TRUE(std::holds_alternative<SaveConflict>(conflict));
    EXPECT_TRUE(std::get<SaveConflict>(conflict).gone);
    EXPECT_EQ(session.bytes, QByteArray("v3\n"));
    EXPECT_EQ(store->kept.size(), 3);

    // Restoring writes the version's exact bytes.
    backend->answer.reset();
    const auto versions = awaitTask(session.versions());
    ASSERT_EQ(versions.size(), 3);
    EXPECT_EQ(versions.last().serverLabel, QStringLiteral("web"));
    EXPECT_TRUE(std::holds_alternative<SaveDone>(awaitTask(session.restore(versions.last()))));
    EXPECT_EQ(backend->onServer, QByteArray("v1\n"));
    EXPECT_TRUE(std::holds_alternative<SaveFailed>(awaitTask(session.restore(FileVersion{QStringLiteral("gone")}))));

    // A new, empty file saved for the first time keeps nothing; the second save keeps the first.
    auto created = awaitTask(EditSession::create(backend, QStringLiteral("/srv/"), QStringLiteral("new.txt"), false,
                                                 QStringLiteral("h1"), QStringLiteral("web"), &history));
    EXPECT_EQ(created->path, QStringLiteral("/srv/new.txt"));
    EXPECT_TRUE(created->isNew);
    const auto before = store->kept.size();
    awaitTask(created->saveBytes("first", false, SaveWay::replace));
    EXPECT_EQ(store->kept.size(), before);
    awaitTask(created->saveBytes("second", false, SaveWay::replace));
    EXPECT_EQ(store->kept.size(), before + 1);
    EXPECT_EQ(store->kept[0].bytes, QByteArray("first"));
}

// --- The pages ---------------------------------------------------------------------------------------

class VersionPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_shared<MemoryStore>();
        history = std::make_unique<FileHistory>(store);
        session = std::make_unique<EditSession>(std::make_shared<ScriptedBackend>(),
                                                QStringLiteral("/etc/nginx/nginx.conf"), false, QStringLiteral("h1"),
                                                QStringLiteral("web-1"), history.get());
    }
    void keep(const QByteArray &bytes, const QDateTime &when)
    {
        history->setClock([when] { return when.toMSecsSinceEpoch(); });
        awaitTask(history->keep(bytes, session->path, session->serverId, session->serverLabel));
    }
    void show(kit::Brightness brightness = kit::Brightness::light)
    {
        window = std::make_unique<QWidget>();
        window->resize(390, 760);
        mobile::Ws::setBrightness(window.get(), brightness);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new mobile::PhoneNavigator;
        column->addWidget(navigator);
        auto *root = new QWidget;
        navigator->push(root);
        window->show();
        result = std::make_shared<std::optional<std::optional<FileVersion>>>();
        auto task = [](mobile::PhoneNavigator *nav, EditSession *s, auto out) -> QCoro::Task<void> {
            *out = co_await mobile::VersionHistoryPage::open(*nav, *s, QStringLiteral("worker_processes 4;\n"),
                                                             QStringLiteral("nginx.conf"), QStringLiteral("en"));
        };
        task(navigator, session.get(), result);
        versionsSettle();
        page = qobject_cast<mobile::VersionHistoryPage *>(navigator->top());
    }
    // Back, as the bar's back button does; the page goes at once, as in a running event loop.
    void popPage()
    {
        navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QAbstractButton *shownButton(const QString &key) const
    {
        for (auto *b : window->findChildren<QAbstractButton *>(key))
            if (b->isVisible()) return b;
        return nullptr;
    }
    template<class W> W *visible(const QString &key) const
    {
        for (auto *w : navigator->top()->findChildren<W *>(key))
            if (w->isVisibleTo(navigator->top())) return w;
        return nullptr;
    }
    QString textOf(const QString &key) const
    {
        auto *block = visible<mobile::TextBlock>(key);
        return block ? block->text() : QString();
    }
    void screenshot(const QString &name)
    {
        versionsSettle();
        EXPECT_TRUE(window->grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name)));
    }

    std::shared_ptr<MemoryStore> store;
    std::unique_ptr<FileHistory> history;
    std::unique_ptr<EditSession> session;
    std::unique_ptr<QWidget> window;
    mobile::PhoneNavigator *navigator = nullptr;
    mobile::VersionHistoryPage *page = nullptr;
    std::shared_ptr<std::optional<std::optional<FileVersion>>> result;
};

TEST_F(VersionPages, ShowsLoadingThenTheCleanedErrorOrTheEmptyState)
{
    store->hold = true;
    store->listError = QStringLiteral("the file history does not open\nmore detail");
    show();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(visible<QWidget>(QStringLiteral("history-loading")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("history-where")), QStringLiteral("web-1: /etc/nginx/nginx.conf"));
    store->release.start(0);
    ASSERT_TRUE(spinUntil([&] { return page->error().has_value(); }));
    versionsSettle();
    EXPECT_EQ(*page->error(), QStringLiteral("the file history does not open"));
    EXPECT_EQ(visible<QWidget>(QStringLiteral("history-loading")), nullptr);
    auto *failed = visible<QWidget>(QStringLiteral("history-error"));
    ASSERT_NE(failed, nullptr);
    QStringList texts;
    for (auto *block : failed->findChildren<mobile::TextBlock *>()) texts << block->text();
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Version history"), QStringLiteral("the file history does not open")}));
    screenshot(QStringLiteral("phone-version-history-failed.png"));

    popPage();
    ASSERT_TRUE(spinUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(result->value().has_value());

    store->hold = false;
    store->listError.reset();
    show();
    ASSERT_TRUE(spinUntil([&] { return page->versions().has_value(); }));
    versionsSettle();
    EXPECT_NE(visible<QWidget>(QStringLiteral("history-empty")), nullptr);
    screenshot(QStringLiteral("phone-version-history-empty.png"));

    // Closed before the versions arrive: the answer is dropped.
    store->hold = true;
    show();
    popPage();
    store->release.start(0);
    ASSERT_TRUE(spinUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(result->value().has_value());
}

TEST_F(VersionPages, ListsVersionsAndHandsBackTheOneRestored)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime today(now.date(), QTime(0, 0, 1));
    const QDateTime earlier(now.date().addDays(-3), QTime(14, 2, 0));
    keep(QByteArray("worker_processes 2;\nevents {}\n"), earlier);
    keep(QByteArray(2048, 'x'), today);
    show();
    ASSERT_TRUE(spinUntil([&] { return page->versions().has_value(); }));
    versionsSettle();
    const auto versions = *page->versions();
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(page->whenLine(versions[0]), QStringLiteral("00:00:01"));
    EXPECT_EQ(page->whenLine(versions[1]), versionWhen(QStringLiteral("en"), earlier));
    EXPECT_TRUE(page->whenLine(versions[1]).endsWith(QStringLiteral(" 14:02")));
    EXPECT_EQ(page->sizeLine(versions[0]), QStringLiteral("2.0 KB · web-1"));
    auto *tile = visible<mobile::Tile>(QStringLiteral("history-version-") + versions[1].id);
    ASSERT_NE(tile, nullptr);
    screenshot(QStringLiteral("phone-version-history-light.png"));

    // Tapping pushes the version page; going back leaves the list as it was.
    tile->click();
    versionsSettle();
    auto *versionPage = qobject_cast<mobile::VersionPage *>(navigator->top());
    ASSERT_NE(versionPage, nullptr);
    ASSERT_TRUE(spinUntil([&] { return versionPage->lines().has_value(); }));
    versionsSettle();
    EXPECT_EQ(textOf(QStringLiteral("history-counts")), QStringLiteral("Changes: 1 added, 2 removed"));
    screenshot(QStringLiteral("phone-version-page-light.png"));
    popPage();
    versionsSettle();
    EXPECT_EQ(navigator->top(), page);
    EXPECT_FALSE(result->has_value());

    // "Restore" closes both pages with that version.
    visible<mobile::Tile>(QStringLiteral("history-version-") + versions[1].id)->click();
    versionsSettle();
    versionPage = qobject_cast<mobile::VersionPage *>(navigator->top());
    ASSERT_NE(versionPage, nullptr);
    auto *restore = versionPage->findChild<QAbstractButton *>(QStringLiteral("history-restore"));
    ASSERT_NE(restore, nullptr);
    restore->click();
    ASSERT_TRUE(spinUntil([&] { return result->has_value(); }));
    versionsSettle();
    ASSERT_TRUE(result->value().has_value());
    EXPECT_EQ(result->value()->id, versions[1].id);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(VersionPages, AVersionThatCannotBeReadShowsWhyAndCannotBeRestored)
{
    keep(QByteArray("worker_processes 2;\n"), QDateTime::currentDateTime());
    show();
    ASSERT_TRUE(spinUntil([&] { return page->versions().has_value(); }));
    versionsSettle();
    const FileVersion version = page->versions()->first();
    store->kept.clear(); // pruned by the core meanwhile
    visible<mobile::Tile>(QStringLiteral("history-version-") + version.id)->click();
    versionsSettle();
    auto *versionPage = qobject_cast<mobile::VersionPage *>(navigator->top());
    ASSERT_NE(versionPage, nullptr);
    ASSERT_TRUE(spinUntil([&] { return versionPage->readError().has_value(); }));
    versionsSettle();
    EXPECT_EQ(textOf(QStringLiteral("history-counts")), QStringLiteral("this version is no longer kept"));
    auto *restore = visible<QAbstractButton>(QStringLiteral("history-restore"));
    ASSERT_NE(restore, nullptr);
    EXPECT_FALSE(restore->isEnabled());
    versionPage->restore();
    versionsSettle();
    EXPECT_EQ(navigator->top(), versionPage);
    EXPECT_FALSE(result->has_value());
}

TEST_F(VersionPages, TheClearRowShowsTheUsageAndClearsOnlyWhenConfirmed)
{
    window = std::make_unique<QWidget>();
    window->resize(390, 200);
    auto *column = new QVBoxLayout(window.get());
    auto *row = new mobile::FileHistoryClearRow(QStringLiteral("en"), history.get());
    column->addWidget(row);
    column->addStretch(1);
    window->show();
    ASSERT_TRUE(spinUntil([&] { return row->usage().has_value(); }));
    EXPECT_FALSE(row->row()->isEnabled()); // nothing kept yet
    for (const char *bytes : {"a\n", "bb\n", "ccc\n"}) keep(QByteArray(bytes), QDateTime::currentDateTime());
    ASSERT_TRUE(spinUntil([&] { return row->usage() && row->usage()->count == 3; }));
    versionsSettle();
    EXPECT_TRUE(row->row()->isEnabled());
    EXPECT_EQ(row->usage()->bytes, 9);

    // Cancelled: nothing goes.
    auto cancelled = row->clear();
    ASSERT_TRUE(spinUntil([&] { return shownButton(QStringLiteral("file-history-clear-confirm")) != nullptr; }));
    versionsSettle();
    shownButton(QStringLiteral("sheet-cancel"))->click();
    awaitTask(std::move(cancelled));
    // The closed sheet leaves before the next one opens.
    ASSERT_TRUE(spinUntil([&] { return shownButton(QStringLiteral("sheet-cancel")) == nullptr; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(store->kept.size(), 3);

    auto confirmed = row->clear();
    ASSERT_TRUE(spinUntil([&] { return shownButton(QStringLiteral("file-history-clear-confirm")) != nullptr; }));
    versionsSettle();
    shownButton(QStringLiteral("file-history-clear-confirm"))->click();
    awaitTask(std::move(confirmed));
    EXPECT_TRUE(store->kept.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return row->usage() && row->usage()->count == 0; }));
    versionsSettle();
    EXPECT_FALSE(row->row()->isEnabled());
}

TEST_F(VersionPages, ScreenshotsDark)
{
    keep(QByteArray("worker_processes 4;\n"), QDateTime::currentDateTime().addDays(-1));
    keep(QByteArray("worker_processes 2;\n"), QDateTime::currentDateTime());
    show(kit::Brightness::dark);
    ASSERT_TRUE(spinUntil([&] { return page->versions().has_value(); }));
    screenshot(QStringLiteral("phone-version-history-dark.png"));
    page->openVersion(page->versions()->at(1));
    versionsSettle();
    auto *versionPage = qobject_cast<mobile::VersionPage *>(navigator->top());
    ASSERT_NE(versionPage, nullptr);
    ASSERT_TRUE(spinUntil([&] { return versionPage->lines().has_value(); }));
    EXPECT_EQ(textOf(QStringLiteral("history-counts")), QStringLiteral("Changes: 0 added, 0 removed"));
    screenshot(QStringLiteral("phone-version-page-dark.png"));
}

} // namespace versions_test
