#pragma once

// A phone-sized window with a page navigator, the kit's theme, recorded haptics and helpers to
// find, tap and photograph what the pages show.

#include "app/kit/Theme.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Ws.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace pages_test {

inline QString shotPath(const QString &name)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

class Harness {
public:
    void openWindow()
    {
        kit::buildTheme();
        mobile::Haptic::setPlayer([this](mobile::HapticKind kind) { haptics.push_back(kind); });
        window.resize(390, 844);
        use(kit::Brightness::dark);
        navigator = new mobile::PhoneNavigator(&window);
        navigator->setGeometry(window.rect());
        root = new QWidget;
        root->setObjectName(QStringLiteral("root-page"));
        navigator->push(root);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    void closeWindow()
    {
        window.hide();
        delete navigator;
        navigator = nullptr;
        settle();
        mobile::Haptic::setPlayer({});
    }
    void use(kit::Brightness b)
    {
        mobile::Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, mobile::Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.update();
    }
    static void settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    template<class W = QWidget> W *find(const QString &name) const
    {
        for (W *w : window.findChildren<W *>(name))
            if (w->isVisibleTo(&window)) return w;
        return nullptr;
    }
    bool shows(const QString &name) const { return find(name) != nullptr; }
    void click(QWidget *w)
    {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisibleTo(&window)) << w->objectName().toStdString();
        // A row is a container: the click goes to what lies under its centre, as a finger's would.
        QWidget *target = w;
        QPoint at = w->rect().center();
        while (QWidget *child = target->childAt(at)) {
            at = child->mapFrom(target, at);
            target = child;
        }
        while (target != w && !qobject_cast<QAbstractButton *>(target)) {
            at = target->mapTo(target->parentWidget(), at);
            target = target->parentWidget();
        }
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        settle();
    }
    void tap(const QString &key)
    {
        QWidget *w = find(key);
        ASSERT_TRUE(w) << "nothing keyed " << key.toStdString();
        click(w);
    }
    // Whether the row keyed so carries the accent check.
    bool checked(const QString &key) const
    {
        QWidget *row = find(key);
        if (!row) return false;
        for (QWidget *w : row->findChildren<QWidget *>())
            if ((w->objectName() == QLatin1String("choice-check") ||
                 w->objectName() == QLatin1String("option-check")) &&
                w->isVisibleTo(&window))
                return true;
        return false;
    }
    // The keys of the top page's widgets that begin with the prefix, in order.
    QStringList titles(const QString &prefix) const
    {
        QStringList out;
        for (QWidget *w : navigator->window()->findChildren<QWidget *>())
            if (w->objectName().startsWith(prefix) && w->isVisibleTo(&window)) out << w->objectName();
        return out;
    }
    void push(QWidget *page)
    {
        navigator->push(page);
        settle();
    }
    void shoot(const QString &name)
    {
        settle();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window.render(&image);
        EXPECT_TRUE(image.save(shotPath(name)));
    }
    // Photographs the top page in dark and light.
    void shootBoth(const QString &name)
    {
        use(kit::Brightness::dark);
        shoot(name + QStringLiteral("-dark"));
        use(kit::Brightness::light);
        shoot(name + QStringLiteral("-light"));
        use(kit::Brightness::dark);
    }

    QWidget window;
    mobile::PhoneNavigator *navigator = nullptr;
    QWidget *root = nullptr;
    std::vector<mobile::HapticKind> haptics;
};

} // namespace pages_test
