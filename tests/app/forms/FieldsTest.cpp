// The desktop form field builders: the controls each builder returns for a protocol and what is
// inherited, what each pick and edit writes into the settings, the errors shown, the serial port
// list and speeds of the real core library, and screenshots of every builder's card in the build
// tree, dark and light.
#include "app/forms/EnvEditor.h"
#include "app/forms/FieldParts.h"
#include "app/forms/FieldTexts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/T.h"
#include "tests/support/AwaitTask.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace forms;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

template<class W = QWidget> W *find(QWidget *root, const QString &key)
{
    if (root->objectName() == key) return qobject_cast<W *>(root);
    return root->findChild<W *>(key);
}

void typeInto(kit::Field *field, const QString &text)
{
    ASSERT_TRUE(field);
    QLineEdit *edit = field->editor();
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : text) {
        // Key events with text, as a keyboard sends them, so the field sees an edit.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// The texts of a choice's options, in order, read from its menu.
QStringList optionTexts(kit::Choice *choice)
{
    QStringList out;
    if (!choice) return out;
    QMenu *menu = choice->open();
    if (!menu) return {QStringLiteral("<menu did not open>")};
    for (QAction *a : menu->actions())
        if (!a->text().isEmpty()) out << a->text();
    menu->close();
    return out;
}

// Picks the option with this text; false when there is none.
bool pick(kit::Choice *choice, const QString &text)
{
    if (!choice) return false;
    QMenu *menu = choice->open();
    if (!menu) return false;
    for (QAction *a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            menu->close();
            settle();
            return true;
        }
    menu->close();
    return false;
}

QString noteText(QWidget *root, const QString &key)
{
    auto *label = find<QLabel>(root, key);
    if (!label) return QStringLiteral("<no note>");
    const QVariant plain = label->property("plainText");
    return plain.isValid() ? plain.toString() : label->text();
}

// A window that holds a card for the screenshots and keeps builders' controls shown.
struct Card {
    QWidget window;
    QVBoxLayout *column;
    Card()
    {
        window.resize(440, 200);
        column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
    }
    void add(QWidget *w) { column->addWidget(w); }
    void addAll(const FieldList &list)
    {
        for (QWidget *w : list) column->addWidget(w);
    }
    void show()
    {
        column->addStretch(1);
        window.show();
        settle();
    }
    void shoot(const QString &name, int height = 0)
    {
        for (auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, kit::T::sheet());
            window.setPalette(palette);
            window.setAutoFillBackground(true);
            if (height) window.resize(440, height);
            else window.adjustSize();
            settle();
            const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                       : QStringLiteral("-light.png");
            EXPECT_TRUE(window.grab().save(outputPath(QStringLiteral("fields-") + name + suffix)));
        }
        kit::T::usePalette(kit::Brightness::dark);
    }
};

vault::EnvVars envOf(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    vault::EnvVars vars;
    for (const auto &[name, value] : pairs) vars.set(QString::fromUtf8(name), QString::fromUtf8(value));
    return vars;
}

const QString en = QStringLiteral("en");

} // namespace

// --- environment editor ---

struct EnvReport {
    int count = 0;
    std::optional<vault::EnvVars> last;
};

TEST(EnvEditorTest, EmptyNoteNamesWhatIsInherited)
{
    struct Case {
        const char *language;
        vault::EnvVars inherited;
        QString expected;
    };
    const Case cases[] = {
        {"en", {}, QStringLiteral("None")},
        {"en", envOf({{"LANG", "C"}, {"TZ", "UTC"}}), QStringLiteral("From group: LANG, TZ")},
        {"fr", envOf({{"LANG", "C"}}), QStringLiteral("Du groupe\u00a0: LANG")},
        {"es", envOf({{"LANG", "C"}}), QStringLiteral("Del grupo: LANG")},
        {"it", {}, QStringLiteral("Nessuno")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Card card;
        auto *editor = envEditor(QString::fromLatin1(c.language), QStringLiteral("h1"), std::nullopt, c.inherited,
                                 nullptr);
        card.add(editor);
        card.show();
        EXPECT_EQ(editor->objectName(), QStringLiteral("env-h1"));
        EXPECT_TRUE(find(editor, QStringLiteral("env-editor")));
        EXPECT_EQ(noteText(editor, QStringLiteral("env-empty-note")), c.expected);
        EXPECT_TRUE(find(editor, QStringLiteral("env-add")));
        EXPECT_FALSE(find(editor, QStringLiteral("env-name-0")));
    }
}

TEST(EnvEditorTest, EditsReportTheStoredMap)
{
    EnvReport report;
    Card card;
    auto *editor = envEditor(en, QStringLiteral("h1"), std::nullopt, envOf({{"LANG", "C"}}),
                             [&](std::optional<vault::EnvVars> env) {
                                 ++report.count;
                                 report.last = std::move(env);
                             });
    card.add(editor);
    card.show();
    auto add = [&] {
        find<kit::ButtonFrame>(editor, QStringLiteral("env-add"))->click();
        settle();
    };
    auto field = [&](const char *prefix, int row) {
        return find<kit::Field>(editor, QString::fromLatin1(prefix) + QString::number(row));
    };

    // An empty row reports nothing; it takes the focus so it is ready for typing.
    add();
    EXPECT_EQ(report.count, 0);
    ASSERT_TRUE(field("env-name-", 0));
    EXPECT_TRUE(field("env-name-", 0)->editor()->hasFocus());
    EXPECT_FALSE(find(editor, QStringLiteral("env-empty-note")));
    typeInto(field("env-name-", 0), QStringLiteral("A"));
    ASSERT_TRUE(report.last);
    EXPECT_EQ(report.last->entries(), (std::vector<vault::EnvVars::Entry>{{QStringLiteral("A"), QString()}}));

    struct Step {
        const char *what;
        int row;
        bool name;
        QString text;
        std::vector<vault::EnvVars::Entry> stored; // empty: nothing stored
        bool warning;
    };
    const Step steps[] = {
        {"name trimmed", 0, true, QStringLiteral("  PATH_X "), {{QStringLiteral("PATH_X"), QString()}}, false},
        {"value kept as typed",
         0,
         false,
         QStringLiteral(" a b "),
         {{QStringLiteral("PATH_X"), QStringLiteral(" a b ")}},
         false},
        {"bad name left out", 0, true, QStringLiteral("1X"), {}, true},
        {"accents are not names", 0, true, QStringLiteral("caf\u00e9"), {}, true},
        {"hyphen", 0, true, QStringLiteral("A-B"), {}, true},
        {"dot", 0, true, QStringLiteral("A.B"), {}, true},
        {"mended", 0, true, QStringLiteral("X"), {{QStringLiteral("X"), QStringLiteral(" a b ")}}, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        typeInto(field(s.name ? "env-name-" : "env-value-", s.row), s.text);
        settle();
        if (s.stored.empty()) EXPECT_FALSE(report.last);
        else {
            ASSERT_TRUE(report.last);
            EXPECT_EQ(report.last->entries(), s.stored);
        }
        EXPECT_EQ(bool(find(editor, QStringLiteral("env-invalid-note"))), s.warning);
        if (s.warning) EXPECT_TRUE(isWarning(find(editor, QStringLiteral("env-invalid-note"))));
    }

    // A second row of the same name wins with its value and keeps the first one's place; a row
    // with a value and no name is not stored and not warned about.
    add();
    typeInto(field("env-name-", 1), QStringLiteral("X"));
    typeInto(field("env-value-", 1), QStringLiteral("2"));
    add();
    typeInto(field("env-value-", 2), QStringLiteral("orphan"));
    settle();
    ASSERT_TRUE(report.last);
    EXPECT_EQ(report.last->entries(), (std::vector<vault::EnvVars::Entry>{{QStringLiteral("X"), QStringLiteral("2")}}));
    EXPECT_FALSE(find(editor, QStringLiteral("env-invalid-note")));
    EXPECT_EQ(find<kit::ButtonFrame>(editor, QStringLiteral("env-remove-1"))->toolTip(), QStringLiteral("Remove X"));

    // Removing rows down to none reports nothing, and the inherited names show again.
    for (int i = 0; i < 3; ++i) {
        find<kit::ButtonFrame>(editor, QStringLiteral("env-remove-0"))->click();
        settle();
    }
    EXPECT_FALSE(report.last);
    EXPECT_EQ(noteText(editor, QStringLiteral("env-empty-note")), QStringLiteral("From group: LANG"));
}

TEST(EnvEditorTest, RowsComeFromTheOwnMapOnce)
{
    vault::EnvVars own = envOf({{"B", "2"}, {"A", "1"}});
    auto *editor = new EnvEditor(en, own, {}, nullptr);
    std::unique_ptr<QWidget> owner(editor);
    ASSERT_EQ(editor->rows().size(), 2u);
    EXPECT_EQ(editor->rows()[0].name, QStringLiteral("B"));
    EXPECT_EQ(find<kit::Field>(editor, QStringLiteral("env-value-1"))->text(), QStringLiteral("1"));
    EXPECT_FALSE(find(editor, QStringLiteral("env-empty-note")));
}
