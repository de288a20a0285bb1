#include "app/kit/AutoSaveMark.h"
#include "app/kit/AutoSaveSecret.h"
#include "app/kit/IconFont.h"
#include "data/DevicePrefs.h"
#include "mobile/kit/AutoSaveSheetBar.h"
#include "mobile/kit/AutoSaveTrailing.h"
#include "mobile/kit/FormAutoSaving.h"
#include "mobile/kit/PhoneUndoButton.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace mobile;

namespace {

struct Values {
    QString name;
    QString password;
    bool agent = false;
    bool operator==(const Values &) const = default;
};

// A phone form the way the feature screens build them: working values, widgets refreshed from
// them, an auto-saver through the mixin, and the sheet bar whose Done closes the form.
class TestForm final : public QWidget, public FormAutoSaving {
public:
    Values working;
    Values stored;
    int saves = 0;
    int rebuilds = 0;
    QLineEdit *name = new QLineEdit;
    QLineEdit *password = new QLineEdit;
    QCheckBox *agent = new QCheckBox(QStringLiteral("Agent forwarding"));
    AutoSaveSheetBar *bar = nullptr;

    TestForm() : FormAutoSaving(this)
    {
        startFormAutoSave([this] { return std::any(working); }, [this] { return print(); },
                          [this](const std::any &value) { working = std::any_cast<Values>(value); },
                          [this] {
                              stored = working;
                              ++saves;
                              return true;
                          });
        password->setEchoMode(QLineEdit::Password);
        bar = new AutoSaveSheetBar(
            QStringLiteral("web-01.example.net"), autoSaver(), [this] { close(); }, QStringLiteral("host-form-done"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(bar);
        column->addWidget(name);
        column->addWidget(new kit::AutoSaveSecret(password));
        column->addWidget(agent);
        connect(name, &QLineEdit::textEdited, this,
                [this](const QString &text) { edited([&] { working.name = text; }); });
        connect(password, &QLineEdit::textEdited, this,
                [this](const QString &text) { edited([&] { working.password = text; }); });
        connect(agent, &QCheckBox::clicked, this, [this](bool on) { edited([&] { working.agent = on; }); });
    }

    QString print() const
    {
        return working.name + QLatin1Char('|') + working.password + QLatin1Char('|') + (working.agent ? "1" : "0");
    }

    void rebuildForm() override
    {
        ++rebuilds;
        name->setText(working.name);
        password->setText(working.password);
        agent->setChecked(working.agent);
    }

    // On the box itself: a check box takes clicks only on its box and label.
    void clickAgent() { QTest::mouseClick(agent, Qt::LeftButton, {}, QPoint(8, agent->height() / 2)); }

    void showActive()
    {
        show();
        QApplication::setActiveWindow(this);
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    }

private:
    template<class F> void edited(F change)
    {
        change();
        watchForm();
    }
};

// The checks that watchForm asks for run after the current round of the event loop.
void settle() { QCoreApplication::processEvents(); }

} // namespace

TEST(FormAutoSaving, DoneFlushesASecretFieldStillBeingTyped)
{
    TestForm form;
    form.showActive();
    auto *done = form.bar->doneButton();
    EXPECT_EQ(done->objectName(), QStringLiteral("host-form-done"));
    EXPECT_GE(done->width(), 44);
    EXPECT_GE(done->height(), 44);

    form.password->setFocus();
    QTest::keyClicks(form.password, QStringLiteral("s3cret"));
    settle();
    EXPECT_EQ(form.autoSaver()->state(), vault::AutoSaveState::waiting);
    EXPECT_EQ(form.saves, 0);

    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.deactivated());
    EXPECT_EQ(form.saves, 1);
    EXPECT_EQ(form.stored.password, QStringLiteral("s3cret"));
}

TEST(FormAutoSaving, DeactivatingFlushesAndHoldsBackRebuilds)
{
    TestForm form;
    form.showActive();
    form.password->setFocus();
    QTest::keyClicks(form.password, QStringLiteral("pw"));
    settle();
    form.deactivate();
    EXPECT_TRUE(form.password->hasFocus());
    EXPECT_EQ(form.saves, 1) << "leaving saves the secret field even while it keeps the focus";
    const int rebuilds = form.rebuilds;
    ASSERT_TRUE(form.autoSaver()->undo());
    EXPECT_EQ(form.rebuilds, rebuilds) << "a deactivated form is not rebuilt";
    form.activate();
    form.clickAgent();
    settle();
    EXPECT_GT(form.rebuilds, rebuilds) << "saving rebuilds an active form";
}

TEST(FormAutoSaving, NoAutoSaverWhileTheDeviceSettingIsOff)
{
    appdata::DevicePrefs::shared().autoSave = false;
    TestForm form;
    appdata::DevicePrefs::shared().autoSave = true;
    EXPECT_EQ(form.autoSaver(), nullptr);
}

TEST(PhoneUndoButton, EnabledOnlyWithHistoryAndUndoes)
{
    TestForm form;
    form.showActive();
    PhoneUndoButton *undo = form.bar->undoButton();
    EXPECT_EQ(undo->objectName(), QStringLiteral("form-undo"));
    EXPECT_EQ(undo->accessibleName(), QStringLiteral("Undo the last change"));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(undo->isVisible()) << "the bar leads with nothing before the first save";

    form.clickAgent();
    settle();
    EXPECT_EQ(form.saves, 1) << "a switch saves at once";
    ASSERT_TRUE(undo->isVisible());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_GE(undo->width(), 44);

    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(form.saves, 2) << "the undone values are saved again";
    EXPECT_FALSE(form.stored.agent);
    EXPECT_FALSE(form.agent->isChecked()) << "the form was rebuilt from the restored values";
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(undo->isVisible());

    // The trailing part of detail pages follows the same auto-saver.
    AutoSaveTrailing trailing(form.autoSaver());
    EXPECT_FALSE(trailing.undoButton()->isEnabled());
}

TEST(AutoSaveSheetBar, Screenshot)
{
    TestForm form;
    Ws::setBrightness(&form, kit::Brightness::light);
    form.resize(390, 200);
    form.showActive();
    form.clickAgent();
    settle();
    ASSERT_EQ(form.saves, 1);
    if (auto *fade = form.bar->mark()->findChild<QPropertyAnimation *>()) fade->setCurrentTime(fade->duration());
    ASSERT_TRUE(form.bar->mark()->isVisible());
    EXPECT_EQ(form.bar->title(), QStringLiteral("web-01.example.net"));

    const qreal ratio = 2;
    QImage image(QSize(390, 44 + 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Ws::page.resolve(&form));
    QPainter p(&image);
    form.bar->render(&p, QPoint(0, 0));

    // Below the bar, the desktop mark while a change waits.
    form.name->setFocus();
    QTest::keyClicks(form.name, QStringLiteral("w"));
    settle();
    QWidget desk;
    desk.setAutoFillBackground(true);
    QPalette colours = desk.palette();
    colours.setColor(QPalette::Window, kit::T::paper());
    desk.setPalette(colours);
    auto *row = new QHBoxLayout(&desk);
    row->addWidget(new kit::AutoSaveMark(form.autoSaver(), &kit::T::textMuted, 13, kit::icons::check));
    row->addStretch(1);
    desk.resize(390, 40);
    desk.show();
    desk.render(&p, QPoint(0, 44));
    p.end();
    ASSERT_TRUE(image.save(QStringLiteral(QV_TEST_OUTPUT_DIR "/autosave-views.png")));
}
