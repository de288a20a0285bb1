#include "app/kit/T.h"
#include "app/kit/SystemAppearance.h"
#include "app/themes/ThemeEditor.h"
#include "app/themes/ThemePicker.h"
#include "app/themes/ThemeViews.h"
#include "app/themes/service/MyThemes.h"
#include "data/vault/AppData.h"
#include "terminal/CustomTheme.h"
#include "tests/support/Picture.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace themes;
using terminal::TerminalTheme;

namespace {

QString outputDir() { return QStringLiteral(QV_TEST_OUTPUT_DIR); }

void save(QWidget *widget, const QString &name)
{
    widget->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(kit::T::paper());
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    ASSERT_TRUE(image.save(outputDir() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
    EXPECT_TRUE(qv::test::everyTextLegible(image, widget, widget)) << name.toStdString();
}

std::vector<TerminalTheme> included() { return terminal::terminal_theme::loadTerminalThemes(); }

struct Screens : testing::Test {
    vault::AppData data;
    MyThemes themes{data, included()};

    void SetUp() override { kit::applyAppearance(kit::Brightness::dark); }

    MyTheme solar()
    {
        TerminalTheme theme = TerminalTheme::defaultTheme();
        theme.name = QStringLiteral("Solar");
        theme.background = QColor(0xfd, 0xf6, 0xe3);
        theme.foreground = QColor(0x58, 0x6e, 0x75);
        theme.palette[3] = QColor(0xee, 0xe8, 0xd5);
        return themes.add(theme);
    }
};

} // namespace

TEST_F(Screens, PickerShowsASpinnerUntilTheIncludedThemesArrive)
{
    ThemePicker picker(themes);
    EXPECT_NE(picker.findChild<QProgressBar *>(QStringLiteral("theme-spinner")), nullptr);
    EXPECT_EQ(picker.findChild<QWidget *>(QStringLiteral("theme-Quorvane Slate")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.loaded(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(picker.findChild<QProgressBar *>(QStringLiteral("theme-spinner")), nullptr);
    EXPECT_NE(picker.findChild<QWidget *>(QStringLiteral("theme-Quorvane Slate")), nullptr);
}

TEST_F(Screens, PickerChoosesByKeyboardAndMarksTheCurrentTheme)
{
    const auto mine = solar();
    ThemePicker picker(themes);
    picker.setIncluded(included());
    picker.resize(560, 900);
    picker.show();
    auto *row = picker.findChild<ThemeRow *>(QStringLiteral("my-theme-Solar"));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->current());
    ASSERT_NE(picker.findChild<QWidget *>(QStringLiteral("my-theme-edit-Solar")), nullptr);
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(themes.current().name, QStringLiteral("Solar"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    row = picker.findChild<ThemeRow *>(QStringLiteral("my-theme-Solar"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->current()) << "the list follows the controller";

    const auto last = included().back();
    auto *other = picker.findChild<ThemeRow *>(QStringLiteral("theme-") + last.name);
    ASSERT_NE(other, nullptr);
    other->setFocus();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::keyClick(other, Qt::Key_Space);
    EXPECT_EQ(themes.current().name, last.name);
}

TEST_F(Screens, PickerActionsDuplicateAndCopy)
{
    const auto mine = solar();
    ThemePicker picker(themes);
    picker.act(mine, Act::duplicate);
    picker.act(mine, Act::duplicate);
    ASSERT_EQ(themes.mine().size(), 3u);
    EXPECT_EQ(themes.mine()[1].theme.name, QStringLiteral("Solar Copy"));
    EXPECT_EQ(themes.mine()[2].theme.name, QStringLiteral("Solar Copy 2"));
}

TEST_F(Screens, EditorHexFieldTakesColoursAndRefusesOthers)
{
    const auto mine = solar();
    ThemeEditor editor(themes, mine);
    editor.openColour(QStringLiteral("background"));
    ColourPage *page = editor.colourPage();
    ASSERT_NE(page, nullptr);
    QLineEdit *hex = page->hexField();

    hex->clear();
    QTest::keyClicks(hex, QStringLiteral("#abc"));
    EXPECT_EQ(editor.draft().background, QColor(0xaa, 0xbb, 0xcc));
    EXPECT_EQ(hex->text(), QStringLiteral("#abc")) << "the field keeps what was typed";

    hex->clear();
    QTest::keyClicks(hex, QStringLiteral("1e2430"));
    EXPECT_EQ(editor.draft().background, QColor(0x1e, 0x24, 0x30));
    EXPECT_FALSE(page->wrong());

    hex->clear();
    QTest::keyClicks(hex, QStringLiteral("12345"));
    EXPECT_TRUE(page->wrong());
    EXPECT_EQ(editor.draft().background, QColor(0x11, 0x22, 0x33))
        << "#123 was a colour on the way; four and five digits change nothing";
    QTest::keyClicks(hex, QStringLiteral("zz"));
    EXPECT_EQ(hex->text(), QStringLiteral("12345")) << "only hex digits can be typed";

    page->slider(QStringLiteral("brightness"))->setValue(1000);
    EXPECT_FALSE(page->wrong()) << "a slider move clears the error";
    EXPECT_EQ(hex->text(), terminal::custom_theme::colourHex(editor.draft().background));

    hex->clear();
    QTest::keyClicks(hex, QStringLiteral("#11223380"));
    EXPECT_EQ(editor.draft().background.alpha(), 255) << "only the selection may be translucent";
    EXPECT_EQ(data.themes.front()->background, QStringLiteral("#fdf6e3")) << "nothing is stored before Save";
}

TEST_F(Screens, SelectionKeepsAlphaAndTypedCommandFollowsText)
{
    ThemeEditor editor(themes, std::nullopt);
    editor.openColour(QStringLiteral("selection"));
    ColourPage *page = editor.colourPage();
    ASSERT_NE(page->slider(QStringLiteral("opacity")), nullptr);
    page->hexField()->clear();
    QTest::keyClicks(page->hexField(), QStringLiteral("#11223380"));
    EXPECT_EQ(editor.draft().selection, QColor(0x11, 0x22, 0x33, 0x80));
    page->slider(QStringLiteral("hue"))->setValue(200);
    EXPECT_EQ(page->hexField()->text().size(), 9) << "four pairs while translucent";

    TerminalTheme plain = editor.draft();
    plain.input.reset();
    editor.setDraft(plain);
    editor.openColour(QStringLiteral("input"));
    page = editor.colourPage();
    auto *follow = page->findChild<QAbstractButton *>(QStringLiteral("colour-follow-text"));
    ASSERT_NE(follow, nullptr);
    EXPECT_FALSE(follow->isEnabled());
    page->slider(QStringLiteral("saturation"))->setValue(800);
    ASSERT_TRUE(editor.draft().input.has_value());
    EXPECT_TRUE(follow->isEnabled());
    page->followText();
    EXPECT_FALSE(editor.draft().input.has_value());
    EXPECT_FALSE(follow->isEnabled());
}

TEST_F(Screens, NewThemeNameFollowsStartUntilTyped)
{
    solar();
    ThemeEditor editor(themes, std::nullopt);
    auto *name = editor.findChild<QLineEdit *>(QStringLiteral("theme-name"));
    auto *saveButton = editor.findChild<QAbstractButton *>(QStringLiteral("theme-save"));
    ASSERT_TRUE(name && saveButton);
    EXPECT_EQ(name->text(), QStringLiteral("Quorvane Slate Copy"));
    editor.startFrom(QStringLiteral("Solar"));
    EXPECT_EQ(name->text(), QStringLiteral("Solar Copy"));
    EXPECT_EQ(editor.draft().background, QColor(0xfd, 0xf6, 0xe3));

    name->setText(QStringLiteral(" solar "));
    EXPECT_FALSE(saveButton->isEnabled()) << "a name in use without regard to case";
    name->setText(QStringLiteral("  "));
    EXPECT_FALSE(saveButton->isEnabled());
    name->setText(QStringLiteral("Dawn"));
    editor.startFrom(QStringLiteral("Quorvane Slate"));
    EXPECT_EQ(name->text(), QStringLiteral("Dawn")) << "a typed name stays";
    EXPECT_TRUE(saveButton->isEnabled());

    bool closed = false;
    editor.onClose = [&] { closed = true; };
    QTest::mouseClick(saveButton, Qt::LeftButton);
    EXPECT_TRUE(closed);
    ASSERT_EQ(themes.mine().size(), 2u);
    EXPECT_EQ(themes.current().name, QStringLiteral("Dawn")) << "a new theme becomes the app theme";
}

TEST_F(Screens, EditingKeepsItsOwnNameAllowed)
{
    const auto mine = solar();
    ThemeEditor editor(themes, mine);
    auto *name = editor.findChild<QLineEdit *>(QStringLiteral("theme-name"));
    name->setText(QStringLiteral("solar"));
    EXPECT_TRUE(editor.canSave());
    editor.save();
    EXPECT_EQ(themes.mine().front().theme.name, QStringLiteral("solar"));
    EXPECT_EQ(themes.mine().front().id, mine.id);
}

TEST_F(Screens, ScreenshotsInDarkAndLight)
{
    const auto mine = solar();
    for (auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        const QString tag = brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        themes.setTheme(mine.theme);
        {
            ThemePicker picker(themes);
            picker.setIncluded(included());
            picker.resize(560, 1100);
            save(&picker, QStringLiteral("theme-picker-") + tag);
        }
        {
            ThemeEditor editor(themes, mine);
            editor.resize(560, 900);
            save(&editor, QStringLiteral("theme-editor-") + tag);
            editor.openColour(QStringLiteral("selection"));
            save(&editor, QStringLiteral("theme-colour-page-") + tag);
        }
        {
            ThemeEditor editor(themes, std::nullopt);
            editor.resize(560, 800);
            save(&editor, QStringLiteral("theme-editor-new-") + tag);
        }
        {
            QWidget box;
            auto *layout = new QVBoxLayout(&box);
            TerminalTheme low = mine.theme;
            low.palette[1] = low.background;
            layout->addWidget(new ThemePreview(low));
            layout->addWidget(new ContrastHint(low));
            auto *chips = new QHBoxLayout;
            chips->addWidget(new ThemeChip(low, {112, 48}));
            chips->addWidget(new ThemeChip(TerminalTheme::defaultTheme(), {112, 48}, true));
            chips->addWidget(new ThemeSwatch(low));
            chips->addStretch();
            layout->addLayout(chips);
            box.resize(440, 330);
            save(&box, QStringLiteral("theme-preview-") + tag);
        }
    }
    kit::applyAppearance(kit::Brightness::dark);
}
