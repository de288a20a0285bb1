// A new device's code as the QR view draws it through the real core, read back by zbarimg the way
// the approving device's camera would read the screen.
#include "app/kit/QrCodeView.h"
#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace device_code_qr_test {

TEST(DeviceCodeQr, ZbarimgReadsTheCodeFromTheView)
{
    if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
    QTemporaryDir folder;
    const QString codes[] = {
        QStringLiteral("quorvane-enrol:1:3f9c2a7e-1b4d-4e0a-9c1f-77aa0e5b2d10:"
                       "MCowBQYDK2VuAyEAq8l3Vb0c1xZqf3h6b2s5YWJjZGVmZ2hpamtsbW5vcA"),
        QStringLiteral("quorvane-enrol:1:r:AAAA"),
    };
    for (const QString &code : codes) {
        kit::QrCodeView view(code, 132);
        ASSERT_FALSE(view.error()) << view.error().value_or(QString()).toStdString();
        view.resize(view.sizeHint());
        view.show();
        QApplication::processEvents();
        // The screen of a phone or a laptop shows it at twice the pixels.
        QImage image(view.size() * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        view.render(&image);
        const QString file = folder.filePath(QStringLiteral("code.png"));
        ASSERT_TRUE(image.save(file));
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
        ASSERT_TRUE(zbar.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), code);
    }
}

} // namespace device_code_qr_test
