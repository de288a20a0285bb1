#include "app/kit/AutoSaveMark.h"

#include "app/kit/IconFont.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "data/vault/AutoSaver.h"

#include <QLabel>
#include <QLocale>
#include <QPropertyAnimation>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kit;

namespace {

// A form of one text value, typed into a field the test pretends has the focus.
struct TypedForm {
    QString value;
    QString stored;
    const int field = 0;

    std::unique_ptr<vault::AutoSaver> makeSaver()
    {
        auto saver = std::make_unique<vault::AutoSaver>(
            [this] { return std::any(value); }, [this] { return value; },
            [this](const std::any &v) { value = std::any_cast<QString>(v); },
            [this] {
                stored = value;
                return true;
            },
            [this] {
                return std::optional<vault::FocusedField>(vault::FocusedField{&field, &field, false, value});
            });
        saver->start();
        return saver;
    }

    void type(vault::AutoSaver &saver, const QString &text)
    {
        value = text;
        saver.check();
    }
};

void fire(QTimer *timer)
{
    ASSERT_TRUE(timer && timer->isActive());
    QMetaObject::invokeMethod(timer, "timeout");
}

void finishFade(AutoSaveMark &mark)
{
    auto *fade = mark.findChild<QPropertyAnimation *>();
    if (fade && fade->state() == QAbstractAnimation::Running) fade->setCurrentTime(fade->duration());
}

QTimer *holdTimer(AutoSaveMark &mark) { return mark.findChild<QTimer *>(QStringLiteral("autosave-mark-hold")); }

} // namespace

TEST(AutoSaveMark, WaitsThenShowsSavedThenFadesBack)
{
    TypedForm form;
    auto saver = form.makeSaver();
    QWidget window;
    auto *mark = new AutoSaveMark(
        saver.get(), [] { return QColor(Qt::gray); }, 13, icons::check, &window);
    window.show();
    EXPECT_FALSE(mark->shown());
    EXPECT_TRUE(mark->isHidden()) << "an invisible mark is out of the screen reader's view";

    form.type(*saver, QStringLiteral("web"));
    auto *waiting = mark->findChild<QLabel *>(QStringLiteral("autosave-waiting"));
    auto *saved = mark->findChild<QWidget *>(QStringLiteral("autosave-saved"));
    EXPECT_TRUE(mark->shown());
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(waiting->text(), QStringLiteral("\u2026"));
    EXPECT_FALSE(saved->isVisible());

    // The auto-saver's delay runs out: one save.
    fire(saver->findChild<QTimer *>());
    EXPECT_EQ(form.stored, QStringLiteral("web"));
    EXPECT_TRUE(mark->justSaved());
    EXPECT_TRUE(mark->shown());
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_TRUE(saved->isVisible());
    QStringList texts;
    for (auto *label : saved->findChildren<QLabel *>()) texts << label->text();
    EXPECT_EQ(texts, QStringList({iconText(icons::check), QStringLiteral("Saved")}));
    ASSERT_EQ(holdTimer(*mark)->interval(), int(AutoSaveMark::kSavedFor.count()));

    // A second save while "Saved" shows starts the 1.8 s again.
    form.type(*saver, QStringLiteral("webs"));
    ASSERT_TRUE(saver->flush());
    EXPECT_TRUE(holdTimer(*mark)->isActive());
    EXPECT_GT(holdTimer(*mark)->remainingTime(), 1700);
    EXPECT_TRUE(mark->shown());

    fire(holdTimer(*mark));
    EXPECT_FALSE(mark->justSaved());
    EXPECT_FALSE(mark->shown());
    auto *fade = mark->findChild<QPropertyAnimation *>();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), int(AutoSaveMark::kFade.count()));
    EXPECT_TRUE(mark->isVisible()) << "visible while it fades";
    finishFade(*mark);
    EXPECT_TRUE(mark->isHidden());
}

TEST(AutoSaveMark, ReducedMotionSkipsTheFadeAndTheLanguageFollowsTheLocale)
{
    Motion::setReduced(true);
    TypedForm form;
    auto saver = form.makeSaver();
    QWidget window;
    auto *mark = new AutoSaveMark(
        saver.get(), [] { return QColor(Qt::gray); }, 11, icons::check, &window);
    mark->setLocale(QLocale(QLocale::Italian));
    window.show();
    form.type(*saver, QStringLiteral("x"));
    ASSERT_TRUE(saver->flush());
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(mark->findChildren<QLabel *>().constLast()->text() == QStringLiteral("Salvato"));
    fire(holdTimer(*mark));
    EXPECT_NE(mark->findChild<QPropertyAnimation *>()->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(mark->isHidden());
    Motion::setReduced(false);
}

TEST(AutoSaveMark, FollowsAnotherAutoSaverAndForgetsTheOldOne)
{
    TypedForm first, second;
    auto a = first.makeSaver();
    auto b = second.makeSaver();
    QWidget window;
    auto *mark = new AutoSaveMark(
        a.get(), [] { return QColor(Qt::gray); }, 13, icons::check, &window);
    window.show();
    mark->setAutoSaver(b.get());
    first.type(*a, QStringLiteral("ignored"));
    EXPECT_FALSE(mark->shown());
    second.type(*b, QStringLiteral("seen"));
    EXPECT_TRUE(mark->shown());
    b.reset();
    EXPECT_EQ(mark->autoSaver(), nullptr);
}

// The mark given a token shows in that token's colour of the theme in force, before and after a
// switch of theme.
TEST(AutoSaveMark, ItsColourFollowsASwitchOfTheme)
{
    TypedForm form;
    auto saver = form.makeSaver();
    QWidget window;
    auto *mark = new AutoSaveMark(saver.get(), &T::textMuted, 13, icons::check, &window);
    window.show();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        applyAppearance(brightness);
        std::vector<QLabel *> labels{mark->findChild<QLabel *>(QStringLiteral("autosave-waiting"))};
        for (QLabel *label : mark->findChild<QWidget *>(QStringLiteral("autosave-saved"))->findChildren<QLabel *>())
            labels.push_back(label);
        ASSERT_EQ(labels.size(), 3u);
        for (QLabel *label : labels)
            EXPECT_EQ(label->palette().color(QPalette::WindowText), T::textMuted())
                << (brightness == Brightness::dark ? "dark" : "light");
    }
}
