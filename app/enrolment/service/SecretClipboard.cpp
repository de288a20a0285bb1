#include "app/enrolment/service/SecretClipboard.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace enrolment {

namespace {

QPointer<channels::BinaryMessenger> &messenger()
{
    static QPointer<channels::BinaryMessenger> held;
    return held;
}

SecretClipboard::After &after()
{
    static SecretClipboard::After held = [](std::chrono::seconds delay, QObject *context,
                                            std::function<void()> action) {
        QTimer::singleShot(delay, context, std::move(action));
    };
    return held;
}

// Counts the clipboard's changes, so that the clearing leaves alone what was copied since.
quint64 &changes()
{
    static quint64 count = 0;
    static const bool counting = [] {
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qApp, [] { ++count; });
        return true;
    }();
    (void)counting;
    return count;
}

} // namespace

void SecretClipboard::setMessenger(channels::BinaryMessenger *held) { messenger() = held; }

void SecretClipboard::setAfter(After held) { after() = std::move(held); }

void SecretClipboard::copyHere(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(kHint), QByteArrayLiteral("secret"));
    (void)changes();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // Some platforms tell of the change later, some never: the mark is taken after setting it.
    const quint64 mark = changes();
    after()(std::chrono::seconds(kSeconds), qApp, [text, mark] {
        QClipboard *now = QGuiApplication::clipboard();
        const QMimeData *held = now->mimeData(QClipboard::Clipboard);
        const bool ours = held && held->hasFormat(QString::fromLatin1(kHint)) && held->text() == text;
        if (ours && changes() <= mark + 1) now->clear(QClipboard::Clipboard);
    });
}

QCoro::Task<void> SecretClipboard::copySecret(QString text)
{
    bool copied = false;
    const QString method = QStringLiteral("copySecret");
    const QVariantMap arguments{{QStringLiteral("text"), text}, {QStringLiteral("seconds"), kSeconds}};
    if (messenger()) {
        try {
            const channels::MethodChannel channel(messenger(), QStringLiteral("quorvane/clipboard"));
            const QVariant answer = co_await channel.invokeMethod(method, arguments);
            copied = answer.toBool();
        } catch (const channels::MissingPluginException &) {
            copied = false;
        } catch (const channels::PlatformException &) {
            copied = false;
        }
    }
    if (!copied) copyHere(text);
}

} // namespace enrolment
