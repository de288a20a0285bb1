// The phone Ask sheet over a fake model module and a fixed library: the answer's sections, the
// "Ask" button's state, a tap that chooses, and screenshots dark and light.
#include "mobile/assistant/AskSheet.h"
#include "app/assistant/service/AskHome.h"
#include "app/kit/SweepLine.h"
#include "app/kit/SystemAppearance.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "tests/assist/FakeModelCore.h"
#include "tests/assist/UnstoredAskCache.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace assist;
using testing_support::FakeModelCore;
using testing_support::spinUntil;

namespace {

QString sheetShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

AssistLibrary sheetLibrary()
{
    AssistLibrary l;
    l.hits = [](QString request, std::optional<vault::ServerOs>, QString) -> QCoro::Task<LibraryHits> {
        LibraryHits h;
        h.system = QStringLiteral("linux");
        if (request.contains(QLatin1String("process")))
            h.shown = {{QStringLiteral("ps aux"), QStringLiteral("List every running process"),
                        SuggestionSource::library, QStringLiteral("ps"), std::nullopt, Verification::verified},
                       {QStringLiteral("top"), QStringLiteral("Watch processes live"), SuggestionSource::library,
                        QStringLiteral("top"), std::nullopt, Verification::checked},
                       {QStringLiteral("pkill -f <name>"), QStringLiteral("Stop processes by name"),
                        SuggestionSource::library, QStringLiteral("pkill"), std::nullopt, Verification::unverified}};
        h.check = [](const QString &) { return LineCheck{Verification::checked}; };
        h.signature = [](const QString &line) { return line; };
        h.matchesExample = [](const QString &) { return false; };
        co_return h;
    };
    l.load = [](QString) -> QCoro::Task<void> { co_return; };
    return l;
}

struct SheetRig {
    std::unique_ptr<assistant::AskHome> home;
    std::unique_ptr<QWidget> window;
    mobile::assistant::AskSheet *sheet;
    std::vector<CommandSuggestion> chosen;
    int closes = 0;

    explicit SheetRig(FakeModelCore &fake)
    {
        home = std::make_unique<assistant::AskHome>(fake.module(), sheetLibrary(), nullptr,
                                                    testing_support::unstoredAskCache(), testing_support::fakeAssets());
        window = std::make_unique<QWidget>();
        window->resize(390, 760);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        vault::ServerOs os;
        os.family = QStringLiteral("linux");
        os.name = QStringLiteral("Debian GNU/Linux");
        os.version = QStringLiteral("12");
        os.shell = QStringLiteral("bash");
        sheet = new mobile::assistant::AskSheet(*home, os, QStringLiteral("it"),
                                                [this](const CommandSuggestion &s) { chosen.push_back(s); });
        sheet->close = [this] { ++closes; };
        column->addWidget(sheet);
        window->show();
    }
    // Asks from the field; true once the model has the request.
    bool askTheModel(FakeModelCore &fake, const QString &request)
    {
        sheet->field()->setText(request);
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        if (!spinUntil([&] { return fake.answers.size() == 1; })) return false;
        QCoreApplication::processEvents();
        return true;
    }
    void shoot(const QString &name)
    {
        for (const kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::applyAppearance(b);
            for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
            EXPECT_TRUE(window->grab().save(sheetShot(
                name + (b == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
        }
        kit::applyAppearance(kit::Brightness::dark);
    }
};

} // namespace

TEST(AskSheet, LibraryRowsInOneSectionAndATapChooses)
{
    FakeModelCore fake;
    fake.supported = false;
    SheetRig rig(fake);
    auto *go = rig.window->findChild<mobile::PhoneButton *>(QStringLiteral("ask-go"));
    ASSERT_TRUE(go);
    EXPECT_FALSE(go->isEnabled()) << "a blank request cannot be asked";
    rig.sheet->field()->setText(QStringLiteral("mostrami i processi"));
    EXPECT_TRUE(go->isEnabled());
    QTest::keyClick(rig.sheet->field(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return rig.sheet->controller().phase() == AskPhase::done; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.window->findChild<QWidget *>(QStringLiteral("ask-section-suggested")));
    EXPECT_TRUE(rig.window->findChild<QWidget *>(QStringLiteral("ask-section-library")));
    EXPECT_TRUE(rig.window->findChild<QWidget *>(QStringLiteral("ask-verified-0")));
    EXPECT_TRUE(rig.window->findChild<QWidget *>(QStringLiteral("ask-unverified-2")));
    rig.shoot(QStringLiteral("ask-sheet-library"));
    auto *row = rig.window->findChild<mobile::Tile *>(QStringLiteral("ask-row-1"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(spinUntil([&] { return !rig.chosen.empty(); }));
    EXPECT_EQ(rig.chosen[0].command, QStringLiteral("top"));
    EXPECT_EQ(rig.closes, 1);
}

// As the model's slots fill, the library's tiles keep their widgets (the one under the finger
// stays) and take their new numbers in place.
TEST(AskSheet, TheLibrarysTilesStayAsTheSlotsFill)
{
    FakeModelCore fake;
    SheetRig rig(fake);
    ASSERT_TRUE(rig.askTheModel(fake, QStringLiteral("processi in esecuzione")));
    const auto tileSaying = [&](const QString &command) -> mobile::Tile * {
        for (auto *tile : rig.window->findChildren<mobile::Tile *>())
            for (const auto *text : tile->findChildren<mobile::TextBlock *>())
                if (text->objectName().startsWith(QStringLiteral("ask-command-")) && text->text() == command)
                    return tile;
        return nullptr;
    };
    const QPointer<mobile::Tile> top = tileSaying(QStringLiteral("top"));
    ASSERT_TRUE(top);
    const int before = top->objectName().mid(8).toInt();
    fake.answers[0].push(FakeModelCore::item("ps -ef", "Tutti i processi in formato completo"));
    ASSERT_TRUE(spinUntil([&] {
        const auto &result = rig.sheet->controller().result();
        return result && !result->rows.empty() && result->rows[0].has_value();
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(tileSaying(QStringLiteral("top")), top.data());
    EXPECT_EQ(top->objectName(), QStringLiteral("ask-row-%1").arg(before + 1)) << "its key follows its place";
    fake.answers[0].push(FakeModelCore::done());
    ASSERT_TRUE(spinUntil([&] { return rig.sheet->controller().phase() == AskPhase::done; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(tileSaying(QStringLiteral("top")), top.data());
}

TEST(AskSheet, TheModelsSlotsAndItsNotice)
{
    FakeModelCore fake;
    SheetRig rig(fake);
    ASSERT_TRUE(rig.askTheModel(fake, QStringLiteral("processi in esecuzione")));
    EXPECT_TRUE(rig.window->findChild<QWidget *>(QStringLiteral("ask-section-suggested")));
    auto *progress = rig.window->findChild<kit::SweepLine *>(QStringLiteral("ask-progress"));
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->working());
    auto *progressSlot = rig.window->findChild<QWidget *>(QStringLiteral("ask-progress-slot"));
    ASSERT_TRUE(progressSlot);
    EXPECT_EQ(progressSlot->height(), 2);
    EXPECT_EQ(progress->parentWidget(), progressSlot);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(rig.sheet->field()->inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeySearch));
    fake.answers[0].push(FakeModelCore::item("ps -ef", "Tutti i processi in formato completo"));
    fake.answers[0].push(FakeModelCore::done());
    ASSERT_TRUE(spinUntil([&] { return rig.sheet->controller().phase() == AskPhase::done; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(progress->working());
    EXPECT_FALSE(progress->isVisible()) << "the slot is empty while nothing runs";
    EXPECT_EQ(rig.window->findChild<QWidget *>(QStringLiteral("ask-slot-0"))->height(),
              mobile::assistant::AskSheet::slotHeight);
    rig.shoot(QStringLiteral("ask-sheet-used"));

    FakeModelCore missing;
    missing.state = "missing";
    SheetRig needs(missing);
    needs.sheet->field()->setText(QStringLiteral("processi"));
    QTest::keyClick(needs.sheet->field(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return needs.sheet->controller().phase() == AskPhase::needsModel; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(needs.window->findChild<QWidget *>(QStringLiteral("ask-needs-model")));
    needs.shoot(QStringLiteral("ask-sheet-needs-model"));
}
