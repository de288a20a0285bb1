// The desktop controls under the offscreen platform: looks by state, keyboard use, secrets.
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitTexts.h"
#include "app/kit/Motion.h"
#include "app/kit/Rows.h"
#include "app/kit/RowsModel.h"
#include "app/kit/SavedSecretText.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace kit;

namespace {

void hover(QWidget *w)
{
    QEnterEvent enter(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &enter);
}

struct Window {
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);
    Window()
    {
        buildTheme();
        window.resize(480, 360);
    }
    void show()
    {
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

TEST(KitButtons, RadiusFollowsHeight)
{
    for (auto [height, radius] :
         std::vector<std::pair<double, double>>{{40, 10}, {38, 10}, {30, 8}, {28, 8}, {24, 6}, {22, 5}, {20, 5}})
        EXPECT_EQ(buttonRadiusFor(height), radius) << height;
}

TEST(KitButtons, ToneByColourAndCompactSizes)
{
    FlatButton ghost(QStringLiteral("Later"), [] {});
    EXPECT_EQ(ghost.tone(), ButtonTone::ghost);
    FlatButton amber(
        QStringLiteral("Go"), [] {}, FlatButton::Options{.colour = &T::amber});
    EXPECT_EQ(amber.tone(), ButtonTone::primary);
    FlatButton::Options plain;
    plain.colour = &T::line;
    FlatButton secondary(
        QStringLiteral("Copy"), [] {}, plain);
    EXPECT_EQ(secondary.tone(), ButtonTone::secondary);
    PrimaryButton danger(
        QStringLiteral("Delete"), [] {}, T::danger());
    EXPECT_EQ(danger.tone(), ButtonTone::danger);
    EXPECT_EQ(danger.foregroundColour(), T::onAccent());
    EXPECT_EQ(PrimaryButton(QStringLiteral("OK"), [] {}).foregroundColour().rgba(), T::onAmber);

    // Disabled (no action) fades: ghost to 0.5, others to 0.45.
    FlatButton idle(QStringLiteral("Idle"), nullptr);
    EXPECT_FALSE(idle.isEnabled());
    EXPECT_DOUBLE_EQ(idle.drawnOpacity(), 0.5);
    PrimaryButton idlePrimary(QStringLiteral("Idle"), nullptr);
    EXPECT_DOUBLE_EQ(idlePrimary.drawnOpacity(), 0.45);

    // Height 24 is compact: 8 px sides.
    FlatButton::Options small;
    small.height = 24;
    FlatButton compact(
        QStringLiteral("Small"), [] {}, small);
    FlatButton regular(QStringLiteral("Small"), [] {});
    EXPECT_LT(compact.sizeHint().width(), regular.sizeHint().width());
    EXPECT_EQ(compact.sizeHint().height(), 24 + 6);
}

TEST(KitButtons, HoverPressFocusAndBusyStates)
{
    Window w;
    int pressed = 0;
    auto *button = new PrimaryButton(QStringLiteral("Connect"), [&pressed] { ++pressed; });
    auto *other = new FlatButton(QStringLiteral("Other"), [] {});
    w.column->addWidget(button);
    w.column->addWidget(other);
    w.show();

    hover(button);
    EXPECT_TRUE(button->hovered());
    Motion::setReduced(true);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_TRUE(button->pressed());
    EXPECT_DOUBLE_EQ(button->lift(), 0); // reduced motion: no lift, no shrink
    EXPECT_DOUBLE_EQ(button->scale(), 1);
    QTest::mouseRelease(button, Qt::LeftButton);
    Motion::setReduced(false);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(button->focusShown()) << "a click shows no focus ring";

    // Keyboard: Tab brings the ring; Return and Space activate.
    other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_TRUE(button->focusShown());
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed == 2; }));
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(pressed, 3);

    // Busy: ignores clicks and keys, keeps full opacity and the plain pointer.
    button->setBusy(true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_DOUBLE_EQ(button->drawnOpacity(), 1.0);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(pressed, 3);
}

TEST(KitButtons, SplitButtonOpensItsMenuFromTheArrow)
{
    Window w;
    int mains = 0;
    QWidget *menuAnchor = nullptr;
    auto *split = new SplitButton(
        QStringLiteral("New server"), AnyIcon::Source(QvGlyph::add), [&mains] { ++mains; },
        [&menuAnchor](QWidget *arrow) { menuAnchor = arrow; }, QStringLiteral("More"),
        QStringLiteral("new-server-menu"));
    w.column->addWidget(split);
    w.show();
    QTest::mouseClick(split->main(), Qt::LeftButton);
    EXPECT_EQ(mains, 1);
    auto *arrow = split->findChild<ButtonFrame *>(QStringLiteral("new-server-menu"));
    ASSERT_TRUE(arrow);
    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_EQ(menuAnchor, arrow);
    // Fixed corners: neither half lifts.
    hover(split->main());
    EXPECT_DOUBLE_EQ(split->main()->lift(), 0);
}

namespace {

// A reference stands for a secret the core keeps; the revealer here plays the core.
const QString kSavedRef = QStringLiteral("\u0001qvsec:field-test");
const QString kSavedSecret = QStringLiteral("s3cr\"et'--");

Field::Options secretOptions(int *reveals, const QString &value = kSavedRef)
{
    Field::Options options;
    options.secret = true;
    options.label = QStringLiteral("Password");
    options.value = value;
    options.revealer = [reveals](const QString &reference) -> std::optional<QString> {
        ++*reveals;
        if (reference == kSavedRef) return kSavedSecret;
        return std::nullopt;
    };
    return options;
}

} // namespace

TEST(KitFields, SecretFieldHidesRevealsAndNeverRewrites)
{
    Window w;
    int reveals = 0;
    auto *secret = new Field(secretOptions(&reveals));
    Field::Options plainOptions;
    plainOptions.hint = QStringLiteral("Notes");
    auto *plain = new Field(plainOptions);
    // The plain field comes first, so the window's first focus does not reveal the secret.
    w.column->addWidget(plain);
    w.column->addWidget(secret);
    w.show();

    // Masked: the editor holds the bullets, never the reference, and the core is not asked.
    EXPECT_TRUE(secret->hidden());
    EXPECT_TRUE(secret->keepsReference());
    EXPECT_EQ(secret->text(), SavedSecretText::mask());
    EXPECT_EQ(secret->editor()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(secret->sensitive());
    EXPECT_EQ(reveals, 0);
    // Copying a masked field gives nothing of the secret or its reference.
    QApplication::clipboard()->clear();
    secret->editor()->selectAll();
    secret->editor()->copy();
    EXPECT_FALSE(QApplication::clipboard()->text().contains(QStringLiteral("qvsec")));
    EXPECT_FALSE(QApplication::clipboard()->text().contains(kSavedSecret));

    // Focus reveals the saved secret into the editor, caret after its last character, once.
    secret->editor()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(secret->text(), kSavedSecret);
    EXPECT_EQ(secret->editor()->cursorPosition(), kSavedSecret.size());
    EXPECT_FALSE(secret->keepsReference());
    plain->editor()->setFocus();
    secret->editor()->setFocus();
    EXPECT_EQ(reveals, 1);
    secret->toggleHidden();
    EXPECT_FALSE(secret->hidden());
    EXPECT_EQ(secret->editor()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(secret->sensitive());
    EXPECT_EQ(reveals, 1);

    // Typed quotes, dashes and leading lower case stay exactly as typed, hidden or shown, in
    // secret and plain fields alike.
    const QString typed = QStringLiteral("\"quoted\" -- it's 'x'...");
    for (Field *f : {secret, plain}) {
        f->setText(QString());
        f->editor()->setFocus();
        QTest::keyClicks(f->editor(), typed);
        EXPECT_EQ(f->text(), typed);
        const auto hints = f->editor()->inputMethodHints();
        EXPECT_TRUE(hints & Qt::ImhNoPredictiveText);
        EXPECT_TRUE(hints & Qt::ImhNoAutoUppercase);
    }
    secret->toggleHidden();
    EXPECT_TRUE(secret->editor()->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_EQ(secret->text(), typed);
}

// The eye reveals before it flips; a reference the core does not know reveals as an empty field;
// a field that is not secret shows a reference's text at once.
TEST(KitFields, SecretFieldEyeUnknownReferenceAndUnmaskedField)
{
    Window w;
    int reveals = 0;
    auto *eyed = new Field(secretOptions(&reveals));
    auto *unknown = new Field(secretOptions(&reveals, QStringLiteral("\u0001qvsec:gone")));
    Field::Options openOptions = secretOptions(&reveals);
    openOptions.secret = false;
    openOptions.maxLines = 3;
    auto *open = new Field(openOptions);
    w.column->addWidget(new QLineEdit);
    for (Field *f : {eyed, unknown, open}) w.column->addWidget(f);
    w.show();

    EXPECT_EQ(open->text(), kSavedSecret);
    EXPECT_FALSE(open->keepsReference());
    EXPECT_EQ(reveals, 1);
    QTest::mouseClick(eyed->eye(), Qt::LeftButton);
    EXPECT_FALSE(eyed->hidden());
    EXPECT_EQ(eyed->editor()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eyed->text(), kSavedSecret);
    EXPECT_EQ(reveals, 2);
    unknown->editor()->setFocus();
    EXPECT_EQ(unknown->text(), QString());
    EXPECT_EQ(reveals, 3);
}

// A new value from the owner: a reference that replaced the text just typed leaves the typed text
// and caret alone; another reference masks again; a plain value is shown; no change is reported.
TEST(KitFields, SecretFieldTakesNewValuesWithoutLosingTyping)
{
    Window w;
    int reveals = 0;
    int reported = 0;
    auto *field = new Field(secretOptions(&reveals, QString()));
    QObject::connect(field, &Field::changed, [&reported] { ++reported; });
    w.column->addWidget(field);
    w.show();
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), QStringLiteral("typed-pw"));
    EXPECT_EQ(reported, 8);
    field->editor()->setCursorPosition(3);
    field->setValue(QStringLiteral("typed-pw"));
    field->setValue(kSavedRef);
    EXPECT_EQ(field->text(), QStringLiteral("typed-pw"));
    EXPECT_EQ(field->editor()->cursorPosition(), 3);
    EXPECT_FALSE(field->keepsReference());

    field->setValue(QStringLiteral("\u0001qvsec:other"));
    EXPECT_EQ(field->text(), SavedSecretText::mask());
    EXPECT_TRUE(field->keepsReference());
    field->setValue(QStringLiteral("\u0001qvsec:other"));
    EXPECT_TRUE(field->keepsReference());
    field->setValue(QStringLiteral("plain"));
    EXPECT_EQ(field->text(), QStringLiteral("plain"));
    EXPECT_FALSE(field->keepsReference());
    EXPECT_EQ(reveals, 0);
    EXPECT_EQ(reported, 8) << "values from the owner are not reported back";
}

// A suffix (the forms' password generator) shows beside a secret field's eye as beside a plain
// field's text: the secret field left it out, unparented, and it was never shown nor deleted.
TEST(KitFields, SuffixShowsOnSecretAndPlainFields)
{
    Window w;
    std::vector<QPointer<QWidget>> suffixes;
    for (const bool secret : {true, false}) {
        Field::Options options;
        options.secret = secret;
        options.suffix = new QWidget;
        options.suffix->setFixedSize(26, 26);
        suffixes.emplace_back(options.suffix);
        auto *field = new Field(options);
        w.column->addWidget(field);
    }
    w.show();
    for (const QPointer<QWidget> &suffix : suffixes) {
        ASSERT_TRUE(suffix);
        EXPECT_NE(suffix->window(), suffix.data()) << "the suffix has no parent";
        EXPECT_TRUE(suffix->isVisible());
    }
}

// A button's spoken name follows its label as the label changes, and a name of its own stays.
TEST(KitButtons, SpokenNameFollowsTheLabel)
{
    FlatButton link(QStringLiteral("Copy instead"), [] {});
    EXPECT_EQ(link.accessibleName(), QStringLiteral("Copy instead"));
    link.setLabel(QStringLiteral("Copy kit"), std::nullopt, 14, 500);
    EXPECT_EQ(link.accessibleName(), QStringLiteral("Copy kit"));
    FlatButton named(QStringLiteral("+"), [] {});
    named.setSemanticLabel(QStringLiteral("Add server"));
    named.setLabel(QStringLiteral("++"), std::nullopt);
    EXPECT_EQ(named.accessibleName(), QStringLiteral("Add server"));
}

// The painted icon buttons read to a screen reader as buttons named by their label or tooltip,
// not as unnamed filler.
TEST(KitButtons, PaintedButtonsReadAsNamedButtons)
{
    buildTheme();
    const KitTexts &texts = KitTexts::of(QString());
    DeskPencil pencil(QStringLiteral("Edit"), [] {});
    HeaderIcon close(char32_t(0xe5cd), QStringLiteral("Close"), [] {});
    std::unique_ptr<QWidget> rowPencil(deskRowPencil(
        QStringLiteral("row-edit"), [] {}, true));
    DeskPath path(QStringLiteral("Keys"), QStringLiteral("Work"), [] {});
    const std::pair<QWidget *, QString> cases[] = {
        {&pencil, QStringLiteral("Edit")},
        {&close, QStringLiteral("Close")},
        {rowPencil.get(), texts.edit},
        {path.findChild<QWidget *>(QStringLiteral("desk-path-up")), texts.back},
        {path.findChild<QWidget *>(QStringLiteral("desk-path-top")), QStringLiteral("Keys")},
    };
    for (const auto &[widget, name] : cases) {
        ASSERT_NE(widget, nullptr) << name.toStdString();
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(read, nullptr) << name.toStdString();
        EXPECT_EQ(read->role(), QAccessible::Button) << name.toStdString();
        EXPECT_EQ(read->text(QAccessible::Name).toStdString(), name.toStdString());
    }
}

// A screen reader names a field by its label, or by the hint of a field without one; the hint
// alone left a filled field with no name at all.
TEST(KitFields, FieldsAreNamedForScreenReaders)
{
    struct Case {
        QString label, hint;
        int maxLines;
        QString spoken;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("Email"), 1, QStringLiteral("Email")},
        {QStringLiteral("Host"), QStringLiteral("example.com"), 1, QStringLiteral("Host")},
        {QStringLiteral("Notes"), QStringLiteral("Anything"), 3, QStringLiteral("Notes")},
    };
    for (const Case &c : cases) {
        Field::Options options;
        options.label = c.label;
        options.hint = c.hint;
        options.maxLines = c.maxLines;
        options.value = QStringLiteral("typed");
        Field field(options);
        QWidget *editor = field.textArea() ? static_cast<QWidget *>(field.textArea()) : field.editor();
        EXPECT_EQ(editor->accessibleName(), c.spoken) << c.hint.toStdString();
    }
}

TEST(KitFields, MultiLineFieldKeepsWhatIsTyped)
{
    Window w;
    Field::Options options;
    options.label = QStringLiteral("Start-up script");
    options.maxLines = 4;
    options.monospace = true;
    auto *script = new Field(options);
    Field::Options nextOptions;
    auto *next = new Field(nextOptions);
    w.column->addWidget(script);
    w.column->addWidget(next);
    w.show();
    ASSERT_TRUE(script->textArea());
    QStringList seen;
    QObject::connect(script, &Field::changed, [&seen](const QString &t) { seen << t; });
    script->textArea()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(script->glow()->glowing());
    QTest::keyClicks(script->textArea(), QStringLiteral("echo \"hi\" -- 'x'"));
    QTest::keyClick(script->textArea(), Qt::Key_Return);
    QTest::keyClicks(script->textArea(), QStringLiteral("exit"));
    EXPECT_EQ(script->text(), QStringLiteral("echo \"hi\" -- 'x'\nexit"));
    EXPECT_EQ(seen.constLast(), script->text());
    // Tab leaves the editor instead of typing a tab.
    QTest::keyClick(script->textArea(), Qt::Key_Tab);
    EXPECT_TRUE(next->editor()->hasFocus());
    script->setText(QStringLiteral("a\nb"));
    EXPECT_EQ(script->text(), QStringLiteral("a\nb"));
    // A secret is always one line.
    Field::Options secretOptions;
    secretOptions.secret = true;
    secretOptions.maxLines = 3;
    Field secret(secretOptions);
    EXPECT_FALSE(secret.textArea());
}

TEST(KitFields, ErrorShowsTextAndNoGlow)
{
    Window w;
    Field::Options options;
    options.hint = QStringLiteral("Host");
    auto *field = new Field(options);
    w.column->addWidget(field);
    w.show();
    field->editor()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(field->glow()->glowing());
    field->setError(QStringLiteral("Enter a host name."));
    EXPECT_FALSE(field->glow()->glowing());
    EXPECT_TRUE(field->errorText()->isVisible());
    EXPECT_EQ(field->errorText()->colour(), T::danger());
    field->setError(QString());
    EXPECT_TRUE(field->glow()->glowing());
}

TEST(KitChoice, ShowsTheValueAndOpensABoundedMenu)
{
    Window w;
    QVariant chosen;
    auto *choice = new Choice(
        QStringLiteral("Theme"), 2,
        {{1, QStringLiteral("Light")}, {2, QStringLiteral("Dark")}, {3, QStringLiteral("System")}},
        [&chosen](const QVariant &v) { chosen = v; });
    auto *orphan = new Choice(QString(), 9, {{1, QStringLiteral("One")}}, nullptr);
    w.column->addWidget(choice);
    w.column->addWidget(orphan);
    choice->setFixedWidth(200 + 6);
    w.show();
    EXPECT_EQ(choice->shownText(), QStringLiteral("Dark"));
    EXPECT_EQ(orphan->shownText(), QString());
    EXPECT_FALSE(orphan->button()->isEnabled()) << "no onChanged: read-only";

    QMenu *menu = choice->open();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->minimumWidth(), 200);
    EXPECT_EQ(menu->maximumWidth(), 320);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_FALSE(actions[0]->isChecked());
    actions[2]->trigger();
    EXPECT_EQ(chosen, QVariant(3));
    EXPECT_EQ(choice->shownText(), QStringLiteral("System"));
    menu->close();
    EXPECT_EQ(Choice::menuWidthFor(300), std::make_pair(300, 300));
}

TEST(KitHoverBox, FocusableOnlyWithATap)
{
    HoverBox noTap(HoverBox::Actions{{}, {}, {}, true});
    EXPECT_EQ(noTap.focusPolicy(), Qt::NoFocus);
    int taps = 0;
    HoverBox tap(HoverBox::Actions{[&taps] { ++taps; }, {}, {}, true});
    EXPECT_NE(tap.focusPolicy(), Qt::NoFocus);
    QTest::keyClick(&tap, Qt::Key_Return);
    EXPECT_EQ(taps, 1);
}

TEST(KitRows, DenseRowLooksByState)
{
    Window w;
    auto *header = new DenseRow({{2, new HeaderText(QStringLiteral("Name"))}}, DenseRow::Options{.header = true});
    DenseRow::Options selectedOptions;
    selectedOptions.selected = true;
    auto *selected = new DenseRow({{2, new CellText(QStringLiteral("web-1"))}}, selectedOptions);
    DenseRow::Options markedOptions;
    markedOptions.marker = T::production();
    auto *marked = new DenseRow({{2, new CellText(QStringLiteral("db-1"))}}, markedOptions);
    int opened = 0;
    QPoint context;
    DenseRow::Options plainOptions;
    plainOptions.onDoubleTap = [&opened] { ++opened; };
    plainOptions.onContextMenu = [&context](QPoint p) { context = p; };
    auto *plain = new DenseRow({{2, new CellText(QStringLiteral("cache"))}}, plainOptions);
    for (QWidget *row : {static_cast<QWidget *>(header), static_cast<QWidget *>(selected),
                         static_cast<QWidget *>(marked), static_cast<QWidget *>(plain)})
        w.column->addWidget(row);
    w.show();

    EXPECT_EQ(header->height(), 30);
    EXPECT_EQ(plain->height(), 36);
    EXPECT_EQ(header->background(), T::sheet());
    hover(header);
    EXPECT_EQ(header->background(), T::sheet()) << "headers ignore hover";
    hover(selected);
    EXPECT_EQ(selected->background(), T::amberWash());
    EXPECT_EQ(selected->barColour(), T::amber());
    EXPECT_EQ(marked->barColour(), T::production());
    marked->setSelected(true);
    EXPECT_EQ(marked->barColour(), T::production());
    hover(plain);
    EXPECT_EQ(plain->background(), T::hover());
    QTest::mouseDClick(plain, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    QTest::mousePress(plain, Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_EQ(context, plain->mapToGlobal(QPoint(4, 4)));
}

TEST(KitRows, ToggleRowFlipsFromTheText)
{
    Window w;
    bool value = false;
    ToggleRow *row = nullptr;
    row = new ToggleRow(
        QStringLiteral("Auto-save"), QStringLiteral("Saves as you type."), value,
        [&value, &row](bool v) {
            value = v;
            row->toggle()->setValue(v);
        },
        QStringLiteral("settings-auto-save"));
    w.column->addWidget(row);
    w.show();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
    EXPECT_TRUE(value);
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    EXPECT_FALSE(value);
    EXPECT_EQ(row->toggle()->objectName(), QStringLiteral("settings-auto-save"));
    row->toggle()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row->toggle(), Qt::Key_Space);
    EXPECT_TRUE(value);
}

TEST(KitDeskLists, HeadersPencilAndEditShortcut)
{
    Window w;
    DeskSections::Options list;
    list.view = DeskSections::View::list;
    list.make = [](const RowsModel &items, int row) { return new CellText(items.at(row).id); };
    const auto rows = [](std::initializer_list<const char *> ids) {
        std::vector<RowsModel::Row> out;
        for (const char *id : ids) out.push_back({QString::fromLatin1(id), 1});
        return out;
    };
    DeskSections table(list);
    table.resize(480, 300);
    table.show();
    table.setSections({{QString(), QString(), false, rows({"a", "b"})}});
    EXPECT_FALSE(table.showsHeaders());
    table.setSections({{QStringLiteral("Prod"), QStringLiteral("Prod"), true, rows({"a", "b"})}});
    EXPECT_TRUE(table.showsHeaders());
    // The header's count follows the section's rows.
    QWidget *const first = table.itemWidget(QStringLiteral("a"));
    ASSERT_NE(first, nullptr);
    table.setSections({{QStringLiteral("Prod"), QStringLiteral("Prod"), true, rows({"a", "b", "c"})}});
    auto *header = table.widget()->findChild<QWidget *>(QStringLiteral("desk-section-Prod"));
    ASSERT_NE(header, nullptr);
    QStringList texts;
    for (auto *text : header->findChildren<ElidedText *>()) texts << text->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("PROD"), QStringLiteral("3")}));
    EXPECT_EQ(table.itemWidget(QStringLiteral("a")), first);
    list.view = DeskSections::View::tiles;
    DeskSections tiles(list);
    tiles.setSections({{QString(), QString(), false, rows({"a"})}});
    EXPECT_TRUE(tiles.showsHeaders());
    tiles.setSections({});
    EXPECT_TRUE(tiles.widget()->objectName() == QStringLiteral("list-no-match"));

    QWidget *none = deskRowPencil(QStringLiteral("edit-1"), nullptr, true);
    EXPECT_EQ(none->size(), QSize(0, 0));
    delete none;

    int opens = 0, edits = 0;
    bool locked = false;
    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    auto *search = new DeskSearchField([](const QString &) {});
    auto *button = new FlatButton(QStringLiteral("Sort"), [] {});
    pageColumn->addWidget(search);
    pageColumn->addWidget(button);
    w.column->addWidget(page);
    new DeskEditShortcut(
        page, [&opens] { ++opens; }, [&edits] { ++edits; }, [&locked] { return locked; });
    w.show();

    w.window.setFocus();
    QTest::keyClick(&w.window, Qt::Key_Return);
    EXPECT_EQ(opens, 1);
    QTest::keyClick(&w.window, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(opens, 1) << "Shift+Return does nothing";
    // In the search field Return is the field's; Ctrl+E still edits.
    search->field()->editor()->setFocus();
    QTest::keyClick(search->field()->editor(), Qt::Key_Return);
    EXPECT_EQ(opens, 1);
    QTest::keyClick(search->field()->editor(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(edits, 1);
    // A focused control keeps Return for itself.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(opens, 1);
    // Locked: nothing.
    locked = true;
    w.window.setFocus();
    QTest::keyClick(&w.window, Qt::Key_Return);
    QTest::keyClick(&w.window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(edits, 1);
}
