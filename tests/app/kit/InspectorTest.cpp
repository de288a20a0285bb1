// The desktop inspector frame: its width rules and drag, the narrow layout, the header and footer
// by how the form saves, the shared collapsed strip, its keys; screenshots in dark and light.
#include "Contrast.h"
#include "ThemeSwitch.h"

#include "app/kit/AutoSaveMark.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/EntryEditing.h"
#include "app/kit/Field.h"
#include "app/kit/FocusedTextField.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/MotionViews.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"

#include "data/DevicePrefs.h"
#include "data/vault/AutoSaver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace kit;

namespace {

QString outputDir() { return QStringLiteral(QV_TEST_OUTPUT_DIR); }

class PageView final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), T::sheet());
        p.fillRect(QRect(0, 0, width(), 52), T::paper());
        p.fillRect(QRect(0, 51, width(), 1), T::line());
    }
};

// A window holding a page and its inspector.
struct Frame {
    QWidget window;
    PageView *page = new PageView;
    WithInspector *with = nullptr;
    Frame(int width, int height = 600)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        with = new WithInspector(page);
        layout->addWidget(with);
        window.resize(width, height);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void resize(int width)
    {
        window.resize(width, window.height());
        settle();
    }
    // Runs posted events, and deletes the inspectors that were replaced.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    template<class W = QWidget> W *find(const char *name) const
    {
        for (W *w : window.findChildren<W *>(QString::fromLatin1(name)))
            if (w->isVisibleTo(&window)) return w;
        return nullptr;
    }
};

class InspectorFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        Motion::setReduced(true);
        applyAppearance(Brightness::dark);
        Inspector::setDetailsHidden(false);
        Inspector::setSharedWidth(400);
        Inspector::lockTest() = [this] { return locked; };
    }
    void TearDown() override
    {
        Inspector::lockTest() = {};
        Inspector::setDetailsHidden(false);
        Motion::setReduced(false);
    }
    bool locked = false;
};

Inspector::Params basic(const QString &title = QStringLiteral("web-1"))
{
    Inspector::Params p;
    p.title = title;
    p.icon = QvGlyph::server;
    return p;
}

} // namespace

TEST_F(InspectorFrame, WidthFollowsTheWindowAndTheSharedWidth)
{
    struct Case {
        int window;
        double upper;
    };
    for (const Case c : {Case{1000, 488}, Case{1152, 640}, Case{1600, 640}, Case{832, 320}, Case{700, 320}})
        EXPECT_EQ(Inspector::upperLimit(c.window), c.upper) << c.window;

    Frame f(1000);
    auto *inspector = new Inspector(basic());
    f.with->setInspector(inspector, QStringLiteral("a"));
    Frame::settle();
    EXPECT_EQ(inspector->width(), 400);
    EXPECT_EQ(inspector->x(), 600) << "the inspector lies at the right";
    EXPECT_EQ(inspector->y(), WithInspector::headerBand) << "below the page's header band";

    // Dragging the left edge 100 px to the left widens by 100 px, up to the window's limit.
    inspector->resizeBy(-50);
    inspector->resizeBy(-50);
    Frame::settle();
    EXPECT_EQ(inspector->width(), 488) << "500 is past U = 488";
    EXPECT_EQ(Inspector::sharedWidth(), 488);
    inspector->resizeBy(1000);
    EXPECT_EQ(Inspector::sharedWidth(), 320) << "never narrower than 320";
    inspector->resizeBy(-100);
    Frame::settle();
    EXPECT_EQ(inspector->width(), 420);

    // A narrower window draws it narrower; widening again brings the earlier width back.
    f.resize(832);
    EXPECT_EQ(inspector->width(), 320);
    f.resize(1400);
    EXPECT_EQ(inspector->width(), 420);

    // The drag strip works through the mouse too.
    auto *strip = f.find("inspector-resize");
    ASSERT_NE(strip, nullptr);
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(3, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(3 - 60, 100), strip->mapToGlobal(QPointF(3 - 60, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(3 - 60, 100));
    Frame::settle();
    EXPECT_EQ(inspector->width(), 480);
}

TEST_F(InspectorFrame, BelowSixHundredEightyTheInspectorFillsTheArea)
{
    Frame f(679);
    bool closed = false;
    auto p = basic();
    p.onClose = [&] { closed = true; };
    auto *inspector = new Inspector(p);
    f.with->setInspector(inspector, QStringLiteral("a"));
    Frame::settle();
    EXPECT_TRUE(inspector->fills());
    EXPECT_EQ(inspector->geometry(), f.with->rect()) << "the whole area, from the top";
    EXPECT_FALSE(f.page->isEnabled()) << "the page beneath takes no input";
    EXPECT_EQ(f.find("inspector-collapse"), nullptr);
    EXPECT_EQ(f.find("inspector-resize"), nullptr);
    auto *close = f.find<ButtonFrame>("inspector-close");
    ASSERT_NE(close, nullptr) << "a Close text button";
    close->click();
    EXPECT_TRUE(closed);
    // Hidden details do not collapse a filling inspector.
    Inspector::setDetailsHidden(true);
    EXPECT_FALSE(inspector->collapsed());
    EXPECT_TRUE(f.find("inspector-body"));

    f.resize(680);
    EXPECT_FALSE(inspector->fills());
    EXPECT_TRUE(f.page->isEnabled());
    EXPECT_TRUE(inspector->collapsed()) << "680 is wide: the shared flag applies again";
    EXPECT_EQ(inspector->width(), int(Inspector::collapsedWidth));

    // A form that holds its inspector, and builds it anew, is placed the same way.
    Inspector::setDetailsHidden(false);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Inspector(basic()));
    f.resize(600);
    f.with->setInspector(form, QStringLiteral("form"));
    Frame::settle();
    EXPECT_EQ(f.with->inspector(), form->findChild<Inspector *>());
    EXPECT_TRUE(f.with->inspector()->fills());
    delete f.with->inspector();
    auto *again = new Inspector(basic());
    column->addWidget(again);
    Frame::settle();
    EXPECT_TRUE(again->fills()) << "a rebuilt inspector finds out at once";
    f.resize(1000);
    EXPECT_FALSE(again->fills());
    EXPECT_EQ(form->width(), 400);
    again->resizeBy(-40);
    Frame::settle();
    EXPECT_EQ(form->width(), 440) << "a drag lays the form out again";
}

TEST_F(InspectorFrame, FooterFollowsHowTheFormSaves)
{
    Frame f(1200);
    // Editing mode: Save only while dirty, Cancel runs onClose when there is no onCancel.
    int saves = 0, closes = 0;
    auto p = basic();
    p.subtitle = QString();
    p.onSave = [&] { ++saves; };
    p.onClose = [&] { ++closes; };
    auto *editing = new Inspector(p);
    f.with->setInspector(editing, QStringLiteral("e"));
    Frame::settle();
    EXPECT_TRUE(editing->editing());
    EXPECT_EQ(f.find("inspector-subtitle"), nullptr) << "an empty subtitle shows no line";
    auto *save = f.find<ButtonFrame>("inspector-save");
    auto *cancel = f.find<ButtonFrame>("inspector-cancel");
    ASSERT_TRUE(save && cancel);
    EXPECT_EQ(f.find("inspector-undo"), nullptr);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_EQ(f.find("inspector-dirty"), nullptr);
    editing->setDirty(true);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_NE(f.find("inspector-dirty"), nullptr) << "the unsaved dot";
    save->click();
    cancel->click();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(closes, 1);

    // Auto-save mode: Undo instead, enabled by a pending change or something to undo.
    QString value = QStringLiteral("a"), stored = value;
    vault::AutoSaver saver([&] { return std::any(value); }, [&] { return value; },
                           [&](const std::any &v) { value = std::any_cast<QString>(v); },
                           [&] {
                               stored = value;
                               return true;
                           },
                           [] { return std::optional<vault::FocusedField>(); });
    saver.start();
    auto q = basic();
    q.onSave = [&] { ++saves; };
    q.onClose = [&] { ++closes; };
    q.dirty = true;
    q.saver = &saver;
    auto *autoSaving = new Inspector(q);
    f.with->setInspector(autoSaving, QStringLiteral("s"));
    Frame::settle();
    EXPECT_FALSE(autoSaving->editing());
    EXPECT_EQ(f.find("inspector-save"), nullptr);
    EXPECT_EQ(f.find("inspector-cancel"), nullptr);
    EXPECT_EQ(f.find("inspector-dirty"), nullptr) << "no dot while the saver keeps it";
    auto *mark = autoSaving->findChild<AutoSaveMark *>();
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->parentWidget()->isVisibleTo(&f.window)) << "the saver's mark has its place";
    EXPECT_EQ(mark->autoSaver(), &saver);
    auto *undo = f.find<ButtonFrame>("inspector-undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    value = QStringLiteral("b");
    autoSaving->refresh(); // the form changed: the saver compares once it is drawn
    Frame::settle();
    EXPECT_EQ(stored, QStringLiteral("b")) << "a change outside a text field is written at once";
    EXPECT_TRUE(undo->isEnabled());
    undo->click();
    EXPECT_EQ(value, QStringLiteral("a"));
    EXPECT_EQ(stored, QStringLiteral("a"));

    // A read-only details view has no footer.
    f.with->setInspector(new Inspector(basic()), QStringLiteral("r"));
    Frame::settle();
    EXPECT_EQ(f.find("inspector-footer"), nullptr);
    EXPECT_NE(f.find("inspector-body"), nullptr) << "an empty body still scrolls";
}

TEST_F(InspectorFrame, HidingTheDetailsCollapsesEveryInspector)
{
    Frame left(1200), right(1200), narrow(600);
    int saves = 0;
    auto p = basic(QStringLiteral("snippet"));
    p.onSave = [&] { ++saves; };
    p.dirty = true;
    auto *a = new Inspector(p);
    auto *b = new Inspector(basic(QStringLiteral("tunnel")));
    auto *c = new Inspector(basic(QStringLiteral("narrow")));
    left.with->setInspector(a, QStringLiteral("a"));
    right.with->setInspector(b, QStringLiteral("b"));
    narrow.with->setInspector(c, QStringLiteral("c"));
    Frame::settle();
    auto *hide = left.find<HeaderIcon>("inspector-collapse");
    ASSERT_NE(hide, nullptr);
    hide->click();
    Frame::settle();
    EXPECT_TRUE(a->collapsed());
    EXPECT_TRUE(b->collapsed()) << "another page's inspector collapses too";
    EXPECT_FALSE(c->collapsed()) << "a filling inspector stays whole";
    EXPECT_EQ(b->width(), 44);
    EXPECT_NE(right.find("inspector-collapsed"), nullptr);
    EXPECT_TRUE(a->strip()->showsDot()) << "changed, no saver";
    EXPECT_FALSE(b->strip()->showsDot());

    // Ctrl+S in editing mode shows the details again and saves.
    QApplication::setActiveWindow(&left.window);
    left.window.setFocus();
    QTest::keyClick(&left.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(Inspector::detailsHidden());
    EXPECT_FALSE(b->collapsed());

    Inspector::setDetailsHidden(true);
    auto *show = right.find<HeaderIcon>("inspector-expand");
    ASSERT_NE(show, nullptr);
    show->click();
    EXPECT_FALSE(a->collapsed());
}

TEST_F(InspectorFrame, KeysReachTheInspectorInFrontOnly)
{
    Frame f(1200);
    int closes = 0;
    QString value = QStringLiteral("a"), stored = value;
    vault::AutoSaver saver([&] { return std::any(value); }, [&] { return value; },
                           [&](const std::any &v) { value = std::any_cast<QString>(v); },
                           [&] {
                               stored = value;
                               return true;
                           },
                           [] { return focusedTextField(); });
    saver.start();
    watchFocus(&saver);
    auto p = basic();
    p.onClose = [&] { ++closes; };
    p.saver = &saver;
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    p.sections = {new InspectorSection(QStringLiteral("General"), {field})};
    auto *inspector = new Inspector(p);
    f.with->setInspector(inspector, QStringLiteral("a"));
    Frame::settle();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_TRUE(inspector->inFront());

    // Locked: Escape does nothing.
    locked = true;
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(closes, 0);
    locked = false;
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);

    // Typing waits for the debounce; Ctrl+S writes it at once.
    saver.setDelay(std::chrono::hours(1));
    QTest::keyClicks(field, QStringLiteral("xy"));
    value = field->text();
    inspector->refresh();
    Frame::settle();
    EXPECT_EQ(saver.state(), vault::AutoSaveState::waiting);
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(stored, QStringLiteral("xy"));

    // Ctrl+Z in a text field is the field's own undo, not the last auto-save.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored, QStringLiteral("xy"));
    EXPECT_TRUE(field->text().isEmpty()) << "the field took its typing back";
    // Outside a text field it undoes the last auto-save.
    f.page->setFocusPolicy(Qt::StrongFocus);
    f.page->setFocus();
    value = field->text();
    QTest::keyClick(f.page, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(value, QStringLiteral("xy")) << "the pending change is put back first";

    // A dialog over the page has the keys: Escape closes the dialog, not the inspector.
    auto *card = new QLabel(QStringLiteral("question"));
    card->setFocusPolicy(Qt::StrongFocus);
    bool answered = false;
    auto ask = [&]() -> QCoro::Task<void> {
        co_await openDialog(&f.window, card, ModalOptions{});
        answered = true;
    };
    auto asking = ask();
    Frame::settle();
    card->setFocus();
    Frame::settle();
    EXPECT_FALSE(inspector->inFront());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : card, Qt::Key_Escape);
    for (int i = 0; i < 100 && !answered; ++i) Frame::settle();
    EXPECT_TRUE(answered);
    EXPECT_EQ(closes, 1);

    // A hidden page's inspector takes nothing.
    f.with->hide();
    EXPECT_FALSE(inspector->inFront());
    QTest::keyClick(&f.window, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

// Every colour of an inspector and of the quiet buttons and badges beside it is a token read when
// drawn: a switch of theme gives exactly what a view made in the new theme shows. Narrow, so the
// header's Close text in the accent shows too.
TEST_F(InspectorFrame, ItsColoursFollowASwitchOfTheme)
{
    const auto make = [] {
        auto *window = new QWidget;
        auto *column = new QVBoxLayout(window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *with = new WithInspector(new QWidget);
        column->addWidget(with, 1);
        auto p = basic(QStringLiteral("production-db"));
        p.subtitle = QStringLiteral("deploy@10.20.30.40");
        p.accent = &T::production;
        p.onSave = [] {};
        p.onClose = [] {};
        p.dirty = true;
        p.note = QStringLiteral("Changes apply to new connections.");
        p.sections = {new InspectorSection(QStringLiteral("Login"),
                                           {new InspectorNote(QStringLiteral("A password is stored."), &T::warning)})};
        p.footer = {new FlatButton(
            QStringLiteral("Delete"), [] {}, FlatButton::tinted(&T::danger))};
        with->setInspector(new Inspector(p), QStringLiteral("s"));
        with->inspector()->setGraphicsEffect(nullptr);
        auto *row = new QHBoxLayout;
        row->addWidget(new FlatButton(
            QStringLiteral("Edit"), [] {}, FlatButton::tinted(&T::amber)));
        FlatButton::Options line;
        line.colour = &T::line;
        line.foreground = &T::textMuted;
        row->addWidget(new FlatButton(
            QStringLiteral("Move"), [] {}, line));
        row->addWidget(new DeskBadge(QStringLiteral("Staging"), &T::staging, true));
        row->addStretch(1);
        column->addLayout(row);
        return window;
    };
    for (const Brightness from : {Brightness::dark, Brightness::light}) {
        applyAppearance(from);
        const auto behind = kit_test::viewsLeftBehind(make, &Frame::settle, QSize(600, 520));
        EXPECT_TRUE(behind.empty()) << behind.front();
    }
}

TEST_F(InspectorFrame, RowsNotesAndHeaderButtons)
{
    // A click anywhere below the last row runs the empty area's action; the list always scrolls.
    int taps = 0;
    std::vector<QWidget *> rows;
    for (int i = 0; i < 3; ++i) {
        auto *row = new QWidget;
        row->setFixedHeight(30);
        rows.push_back(row);
    }
    RowList list(rows, [&] { ++taps; });
    list.resize(300, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    Frame::settle();
    QWidget *empty = list.findChild<QWidget *>(QStringLiteral("list-empty-area"));
    ASSERT_NE(empty, nullptr);
    EXPECT_GE(empty->mapTo(&list, QPoint(0, 0)).y(), 90);
    EXPECT_GT(list.scroll()->verticalScrollBar()->maximum(), 0) << "short content still scrolls";
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(10, empty->height() - 5));
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 1) << "a click on a row is the row's";

    EXPECT_EQ(InspectorNote(QStringLiteral("plain")).color(), T::textMuted());
    EXPECT_EQ(InspectorNote(QStringLiteral("warn"), &T::warning).color(), T::warning());

    // The header buttons work from the keyboard as well.
    HeaderIcon hide(char32_t(0xe5dd), QStringLiteral("Hide details"), [] { Inspector::setDetailsHidden(true); });
    EXPECT_EQ(hide.toolTip(), QStringLiteral("Hide details"));
    QTest::keyClick(&hide, Qt::Key_Space);
    EXPECT_TRUE(Inspector::detailsHidden());
    EXPECT_EQ(InspectorTexts::of(QStringLiteral("fr")).showDetails, QStringLiteral("Afficher les détails"));
    EXPECT_EQ(InspectorTexts::of(QStringLiteral("xx")).hideDetails, QStringLiteral("Hide details"));
}

TEST_F(InspectorFrame, Screenshots)
{
    for (Brightness b : {Brightness::dark, Brightness::light}) {
        applyAppearance(b);
        const QString tag = b == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const bool collapsed : {false, true}) {
            Inspector::setDetailsHidden(collapsed);
            Frame f(1100, 640);
            auto p = basic(QStringLiteral("production-database-primary"));
            p.subtitle = QStringLiteral("deploy@10.20.30.40:2222");
            p.monoSubtitle = true;
            p.accent = &T::amber;
            p.dirty = true;
            p.onSave = [] {};
            p.onClose = [] {};
            p.note = QStringLiteral("Changes apply to new connections; open sessions keep their settings.");
            Field::Options name;
            name.label = QStringLiteral("Label");
            name.value = QStringLiteral("production-database-primary");
            Field::Options address;
            address.label = QStringLiteral("Address");
            address.value = QStringLiteral("10.20.30.40");
            address.monospace = true;
            auto *chip = new FlatButton(QStringLiteral("Test"), [] {});
            p.sections = {
                new InspectorSection(QStringLiteral("General"), {new Field(name), new Field(address)}),
                new InspectorSection(
                    QStringLiteral("Login"),
                    {new InspectorNote(QStringLiteral("The login comes from the group \"fleet\".")),
                     new InspectorNote(QStringLiteral("A password is stored for this host."), &T::warning)},
                    chip),
            };
            p.footer = {new FlatButton(
                QStringLiteral("Delete"), [] {}, FlatButton::tinted(&T::danger))};
            f.with->setInspector(new Inspector(p), QStringLiteral("s"));
            Frame::settle();
            const QString name_ = QStringLiteral("inspector-") +
                (collapsed ? QStringLiteral("collapsed-") : QString()) + tag;
            QImage image(f.window.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // The side panel's fade effect draws nothing into an image offscreen.
            f.with->inspector()->setGraphicsEffect(nullptr);
            f.window.render(&image);
            ASSERT_TRUE(image.save(outputDir() + QLatin1Char('/') + name_ + QStringLiteral(".png")));
            if (!collapsed) {
                auto *title = f.find<ElidedText>("inspector-title");
                ASSERT_NE(title, nullptr);
                EXPECT_GE(kit_test::contrast(title->colour(), T::paper()), 4.5);
            }
        }
        // The narrow layout.
        Inspector::setDetailsHidden(false);
        Frame n(600, 520);
        auto p = basic(QStringLiteral("web-1"));
        p.onClose = [] {};
        p.sections = {new InspectorSection(QStringLiteral("Details"),
                                           {new InspectorNote(QStringLiteral("Read-only view of a saved item."))})};
        n.with->setInspector(new Inspector(p), QStringLiteral("n"));
        Frame::settle();
        QImage image(n.window.size(), QImage::Format_ARGB32_Premultiplied);
        n.with->inspector()->setGraphicsEffect(nullptr);
        n.window.render(&image);
        ASSERT_TRUE(image.save(outputDir() + QStringLiteral("/inspector-narrow-") + tag + QStringLiteral(".png")));
    }
    applyAppearance(Brightness::dark);
}

// --- the shared entry-editing rules ---

namespace {

struct Item {
    QString label;
    QString script;
};
using ItemPtr = std::shared_ptr<Item>;

QString printItem(const Item &item) { return item.label + QLatin1Char('\n') + item.script; }

// A list page that edits one item at a time, as the snippets page does.
class ListPage final : public QWidget, public EntryEditing {
public:
    explicit ListPage(std::vector<ItemPtr> &store, QWidget *parent = nullptr)
        : QWidget(parent), EntryEditing(this, members()), _store(store)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        with = new WithInspector(new QWidget);
        layout->addWidget(with);
        restoreEntry([this](const void *stored) {
            return std::any_of(_store.begin(), _store.end(), [&](const ItemPtr &i) { return i.get() == stored; });
        });
        build();
    }
    ~ListPage() override
    {
        stopOpenRequests();
        parkEntry();
        disposeEntry();
    }

    EntryEditPtr editOf(const ItemPtr &item, bool isNew = false)
    {
        vault::EntryEdit<Item> edit(
            item, [](const Item &from, Item &to) { to = from; },
            [](const Item &i) { return std::make_shared<Item>(i); },
            [this](const ItemPtr &i) {
                if (std::find(_store.begin(), _store.end(), i) == _store.end()) _store.push_back(i);
            },
            isNew, printItem);
        return std::make_shared<EntryEditOf<Item>>(std::move(edit));
    }
    Item *working() const
    {
        auto *edit = dynamic_cast<EntryEditOf<Item> *>(entryEdit().get());
        return edit ? edit->working().get() : nullptr;
    }
    // The form typed into: the inspector sees the change after it is drawn.
    void type(const QString &script)
    {
        working()->script = script;
        if (auto *inspector = with->inspector()) inspector->refresh();
    }
    void build()
    {
        ++builds;
        if (!entryEdit()) return with->setInspector(nullptr, {});
        Inspector::Params p;
        p.title = entryEdit()->isNew() ? QStringLiteral("New command") : working()->label;
        p.dirty = entryEdit()->changed();
        p.saver = entryAutoSave(entryEdit().get());
        p.onClose = [this] { closeEntry(); };
        p.onSave = [this] { saveEntry(); };
        p.onCancel = [this] { cancelEntry(); };
        auto *inspector = new Inspector(p);
        with->setInspector(inspector, QString::number(quintptr(entryEdit().get())));
    }

    WithInspector *with = nullptr;
    int builds = 0;
    bool valid = true;

private:
    Page members()
    {
        Page page;
        page.key = QStringLiteral("snippets");
        page.entryName = [](EntryEditBase &edit) {
            const auto &item = *static_cast<EntryEditOf<Item> &>(edit).working();
            return item.label.isEmpty() ? QStringLiteral("New command") : item.label;
        };
        page.entryValid = [this](EntryEditBase &edit) {
            return valid && !static_cast<EntryEditOf<Item> &>(edit).working()->script.trimmed().isEmpty();
        };
        page.rebuild = [this] { build(); };
        return page;
    }
    std::vector<ItemPtr> &_store;
};

class EntryEditingRules : public InspectorFrame {
protected:
    void SetUp() override
    {
        InspectorFrame::SetUp();
        parkedEditors().clear();
        store = {std::make_shared<Item>(Item{QStringLiteral("deploy"), QStringLiteral("make deploy")}),
                 std::make_shared<Item>(Item{QStringLiteral("logs"), QStringLiteral("tail -f log")})};
        // Typing waits an hour before it is written: every write below is made by closing, parking
        // or leaving, never by the timer.
        EntryEditing::setAutoSaveDelay(std::chrono::hours(1));
        window = std::make_unique<QWidget>();
        window->resize(1200, 700);
        layout = new QVBoxLayout(window.get());
        openPage();
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        parkedEditors().clear();
        EntryEditing::setAutoSaveDelay(vault::AutoSaver::kDefaultDelay);
        InspectorFrame::TearDown();
    }
    void openPage()
    {
        page = new ListPage(store);
        layout->addWidget(page);
        Frame::settle();
    }
    void closePage()
    {
        delete page;
        page = nullptr;
        Frame::settle();
    }
    void answer(const char *key)
    {
        ButtonFrame *button = nullptr;
        for (int i = 0; i < 200 && !button; ++i) {
            Frame::settle();
            const auto all = window->findChildren<ButtonFrame *>(QString::fromLatin1(key));
            if (!all.isEmpty() && all.last()->isVisible()) button = all.last();
        }
        ASSERT_NE(button, nullptr) << key;
        button->click();
        Frame::settle();
    }
    bool asking() const
    {
        for (auto *card : window->findChildren<QWidget *>(QStringLiteral("unsaved-dialog")))
            if (card->isVisible()) return true;
        return false;
    }

    std::vector<ItemPtr> store;
    std::unique_ptr<QWidget> window;
    QVBoxLayout *layout = nullptr;
    ListPage *page = nullptr;
};

} // namespace

TEST_F(EntryEditingRules, ClosingWritesThePendingAutoSaveFirst)
{
    page->openEntry([&] { return page->editOf(store[0]); });
    Frame::settle();
    vault::AutoSaver *saver = page->entryEdit()->autoSaver;
    ASSERT_NE(saver, nullptr) << "an existing item saves by itself";
    // Typing in a field: the saver waits for the debounce.
    auto *field = new QLineEdit(page->with->inspector());
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A);
    page->type(QStringLiteral("make deploy-all"));
    Frame::settle();
    ASSERT_EQ(saver->state(), vault::AutoSaveState::waiting);
    ASSERT_EQ(store[0]->script, QStringLiteral("make deploy"));

    // Escape closes the inspector; what was typed is written before it goes, and nothing is asked.
    QTest::keyClick(field, Qt::Key_Escape);
    Frame::settle();
    EXPECT_FALSE(asking());
    EXPECT_EQ(page->entryEdit(), nullptr);
    EXPECT_EQ(store[0]->script, QStringLiteral("make deploy-all"));
}

TEST_F(EntryEditingRules, LeavingThePageParksTheEditAndItComesBack)
{
    // An auto-saved item mid-debounce: the page going away writes it.
    page->openEntry([&] { return page->editOf(store[0]); });
    Frame::settle();
    page->type(QStringLiteral("make deploy-all"));
    closePage();
    EXPECT_EQ(store[0]->script, QStringLiteral("make deploy-all"));
    EXPECT_EQ(parkedEditors().count(QStringLiteral("snippets")), 0u) << "a saved editor is not parked";

    // A new item with changes is parked and comes back with them; taken back only once.
    openPage();
    auto fresh = std::make_shared<Item>();
    page->openEntry([&] { return page->editOf(fresh, true); });
    Frame::settle();
    EXPECT_EQ(page->entryEdit()->autoSaver, nullptr) << "a new item saves only by Save";
    page->type(QStringLiteral("uptime"));
    closePage();
    ASSERT_EQ(parkedEditors().count(QStringLiteral("snippets")), 1u);
    openPage();
    ASSERT_NE(page->entryEdit(), nullptr) << "the changed editor comes back";
    EXPECT_EQ(page->working()->script, QStringLiteral("uptime"));
    EXPECT_TRUE(page->entryEdit()->changed());
    EXPECT_EQ(parkedEditors().count(QStringLiteral("snippets")), 0u);

    // Auto-save off: an existing item's changes are parked; once its item is deleted it is dropped.
    page->cancelEntry();
    appdata::DevicePrefs::shared().autoSave = false;
    page->openEntry([&] { return page->editOf(store[1]); });
    Frame::settle();
    page->type(QStringLiteral("journalctl -f"));
    closePage();
    EXPECT_EQ(store[1]->script, QStringLiteral("tail -f log")) << "nothing written without auto-save";
    openPage();
    ASSERT_NE(page->entryEdit(), nullptr);
    EXPECT_EQ(page->working()->script, QStringLiteral("journalctl -f"));
    closePage();
    store.erase(store.begin() + 1);
    openPage();
    EXPECT_EQ(page->entryEdit(), nullptr) << "an editor whose item was deleted is dropped";
    appdata::DevicePrefs::shared().autoSave = true;

    // An unchanged editor parks nothing and leaves an earlier park alone.
    auto kept = page->editOf(std::make_shared<Item>(), true);
    parkedEditors()[QStringLiteral("snippets")] = kept;
    page->openEntry([&] { return page->editOf(store[0]); });
    Frame::settle();
    closePage();
    ASSERT_EQ(parkedEditors().count(QStringLiteral("snippets")), 1u);
    EXPECT_EQ(std::any_cast<EntryEditPtr>(parkedEditors()[QStringLiteral("snippets")]), kept);
    openPage();
}

TEST_F(EntryEditingRules, ChangedEditorsAskBeforeTheyAreLeft)
{
    appdata::DevicePrefs::shared().autoSave = false;
    page->openEntry([&] { return page->editOf(store[0]); });
    Frame::settle();
    // Unchanged: leaving asks nothing.
    bool followed = false;
    auto follow = page->followEntry(store[1].get(), [&] { return page->editOf(store[1]); });
    Frame::settle();
    EXPECT_FALSE(asking());
    EXPECT_TRUE(page->isEditing(store[1].get()));

    // Changed: Cancel (and Escape) keep the editor.
    page->type(QStringLiteral("tail -n 100 log"));
    page->followEntry(store[0].get(), [&] { return page->editOf(store[0]); });
    answer("unsaved-cancel");
    EXPECT_TRUE(page->isEditing(store[1].get()));
    page->followEntry(store[0].get(), [&] { return page->editOf(store[0]); });
    Frame::settle();
    ASSERT_TRUE(asking());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
    Frame::settle();
    EXPECT_FALSE(asking());
    EXPECT_TRUE(page->isEditing(store[1].get())) << "a dismissed question is Cancel";

    // Save on an invalid item keeps the editor and shows its errors.
    page->valid = false;
    page->followEntry(store[0].get(), [&] { return page->editOf(store[0]); });
    answer("unsaved-save");
    EXPECT_TRUE(page->isEditing(store[1].get()));
    EXPECT_TRUE(page->entryEdit()->errorsShown);
    EXPECT_EQ(store[1]->script, QStringLiteral("tail -f log"));
    // Save on a valid one writes it and follows.
    page->valid = true;
    page->followEntry(store[0].get(), [&] { return page->editOf(store[0]); });
    answer("unsaved-save");
    EXPECT_EQ(store[1]->script, QStringLiteral("tail -n 100 log"));
    EXPECT_TRUE(page->isEditing(store[0].get()));

    // Don't save drops the typing; the stored item was never touched.
    page->type(QStringLiteral("oops"));
    page->closeEntry();
    answer("unsaved-discard");
    EXPECT_EQ(page->entryEdit(), nullptr);
    EXPECT_EQ(store[0]->script, QStringLiteral("make deploy"));
    (void)followed;
    (void)follow;
    appdata::DevicePrefs::shared().autoSave = true;
}

TEST_F(EntryEditingRules, SelectionTapsAndOpenRequests)
{
    // A selection never opens an editor when none is open.
    page->followEntry(store[0].get(), [&] { return page->editOf(store[0]); });
    Frame::settle();
    EXPECT_EQ(page->entryEdit(), nullptr);

    // A new, unsaved item is not replaced by a selection.
    appdata::DevicePrefs::shared().autoSave = false;
    auto fresh = std::make_shared<Item>();
    page->openEntry([&] { return page->editOf(fresh, true); });
    Frame::settle();
    page->type(QStringLiteral("df -h"));
    page->followEntry(store[0].get(), [&] { return page->editOf(store[0]); });
    Frame::settle();
    EXPECT_FALSE(asking());
    EXPECT_TRUE(page->isEditing(fresh.get()));

    // A tap below the rows leaves a changed editor open and closes an unchanged one.
    page->tapUnderRows();
    EXPECT_NE(page->entryEdit(), nullptr);
    page->cancelEntry();
    EXPECT_EQ(page->entryEdit(), nullptr);
    EXPECT_TRUE(std::find(store.begin(), store.end(), fresh) == store.end()) << "cancel adds nothing";
    page->openEntry([&] { return page->editOf(store[0]); });
    Frame::settle();
    page->tapUnderRows();
    EXPECT_EQ(page->entryEdit(), nullptr);
    appdata::DevicePrefs::shared().autoSave = true;

    // Open requests: another page's kind stays for that page; ours is taken once.
    OpenRequests requests;
    requests.request(42);
    page->listenForOpenRequests(&requests, [&](const std::any &value) -> EntryEditPtr {
        const auto *item = std::any_cast<ItemPtr>(&value);
        return item ? page->editOf(*item) : nullptr;
    });
    Frame::settle();
    EXPECT_TRUE(requests.has()) << "not this page's kind";
    requests.request(store[1]);
    Frame::settle();
    EXPECT_FALSE(requests.has());
    EXPECT_TRUE(page->isEditing(store[1].get()));
    page->stopOpenRequests();
    requests.request(store[0]);
    Frame::settle();
    EXPECT_TRUE(page->isEditing(store[1].get())) << "a stopped page takes no requests";
}

// The English question's texts stand as written, with a plain apostrophe.
TEST(InspectorTexts, EnglishUnsavedQuestion)
{
    const InspectorTexts &en = InspectorTexts::of(QStringLiteral("en"));
    const std::pair<QString, const char *> texts[] = {
        {en.unsavedTitle, "Save changes to {name}?"},
        {en.unsavedText, "You have changes that are not saved."},
        {en.dontSave, "Don't save"},
        {en.cancel, "Cancel"},
        {en.save, "Save"},
    };
    for (const auto &[text, expected] : texts) EXPECT_EQ(text, QString::fromUtf8(expected)) << expected;
}
