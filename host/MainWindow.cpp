#include "host/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace host {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    const QSize size = parseFirstSize(qEnvironmentVariable("SV_TEST_WINDOW")).value_or(kDefaultSize);
    setMinimumSize(kMinimumSize);
    resize(size);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

std::optional<QSize> MainWindow::parseFirstSize(const QString &value)
{
    QList<int> numbers;
    for (const QString &piece : value.split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        if (ok) numbers.append(n);
    }
    if (numbers.size() != 2) return std::nullopt;
    return QSize(numbers[0], numbers[1]);
}

} // namespace host
