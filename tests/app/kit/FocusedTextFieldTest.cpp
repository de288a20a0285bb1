#include "app/kit/FocusedTextField.h"

#include "app/kit/AutoSaveSecret.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kit;

namespace {

// A window with a plain field, a password field and a plain field marked secret; every edit is
// checked by the auto-saver as a form's rebuild would.
struct FocusForm {
    QWidget window;
    QLineEdit *name = new QLineEdit;
    QLineEdit *password = new QLineEdit;
    QLineEdit *marked = new QLineEdit;
    QCheckBox *toggle = new QCheckBox(QStringLiteral("Agent"));
    int saves = 0;
    QString stored;
    std::unique_ptr<vault::AutoSaver> saver;

    FocusForm()
    {
        password->setEchoMode(QLineEdit::Password);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(name);
        column->addWidget(password);
        column->addWidget(new AutoSaveSecret(marked));
        column->addWidget(toggle);
        auto print = [this] {
            return QStringList{name->text(), password->text(), marked->text(), toggle->isChecked() ? "1" : "0"}.join(
                '|');
        };
        saver = std::make_unique<vault::AutoSaver>([print] { return std::any(print()); }, print,
                                                   [](const std::any &) {},
                                                   [this, print] {
                                                       ++saves;
                                                       stored = print();
                                                       return true;
                                                   },
                                                   [] { return focusedTextField(); });
        watchFocus(saver.get());
        for (auto *field : {name, password, marked})
            QObject::connect(field, &QLineEdit::textEdited, saver.get(), &vault::AutoSaver::check);
        QObject::connect(toggle, &QCheckBox::toggled, saver.get(), &vault::AutoSaver::check);
        saver->start();
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QTimer *delay() const { return saver->findChild<QTimer *>(); }
};

} // namespace

TEST(FocusedTextField, DescribesTheFocusedEditor)
{
    FocusForm form;
    form.toggle->setFocus();
    EXPECT_FALSE(focusedTextField().has_value()) << "a check box is no text field";

    const std::pair<QLineEdit *, bool> cases[] = {{form.name, false}, {form.password, true}, {form.marked, true}};
    for (const auto &[field, secret] : cases) {
        field->setFocus();
        field->setText(QStringLiteral("abc"));
        const auto found = focusedTextField();
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->controller, field);
        EXPECT_EQ(found->focusNode, field);
        EXPECT_EQ(found->secret, secret) << field->echoMode();
        EXPECT_EQ(found->text, QStringLiteral("abc"));
    }
}

TEST(FocusedTextField, ASecretFieldSavesOnlyWhenTheFocusLeaves)
{
    for (const bool passwordEcho : {true, false}) {
        FocusForm form;
        QLineEdit *secret = passwordEcho ? form.password : form.marked;
        secret->setFocus();
        QTest::keyClicks(secret, QStringLiteral("hunter2"));
        EXPECT_EQ(form.saver->state(), vault::AutoSaveState::waiting);
        EXPECT_FALSE(form.delay()->isActive()) << "no timer while the field keeps the focus";
        QCoreApplication::processEvents();
        EXPECT_EQ(form.saves, 0);

        form.name->setFocus();
        EXPECT_EQ(form.saves, 1) << "leaving the field saves at once";
        EXPECT_TRUE(form.stored.contains(QStringLiteral("hunter2")));
    }
}

TEST(FocusedTextField, PlainTypingWaitsForThePause)
{
    FocusForm form;
    form.name->setFocus();
    QTest::keyClicks(form.name, QStringLiteral("web"));
    EXPECT_EQ(form.saver->state(), vault::AutoSaveState::waiting);
    ASSERT_TRUE(form.delay()->isActive());
    EXPECT_EQ(form.delay()->interval(), 1200);
    EXPECT_EQ(form.saves, 0);
    form.toggle->click();
    EXPECT_EQ(form.saves, 1) << "a switch saves at once, with the typing";
    EXPECT_EQ(form.stored, QStringLiteral("web|||1"));
}
