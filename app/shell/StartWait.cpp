#include "app/shell/StartWait.h"

#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/shell/RootTexts.h"

#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

StartWait::StartWait(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("start-wait"));
    const RootTexts &t = RootTexts::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(8);
    column->addStretch(1);
    auto *name = new kit::KitLabel(QStringLiteral("Quorvane"), kit::T::font(22, 700), &kit::T::text, this);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    auto *waiting = new kit::KitLabel(t.startWaiting, kit::T::font(15, 500), &kit::T::text, this);
    waiting->setObjectName(QStringLiteral("start-wait-title"));
    waiting->setAlignment(Qt::AlignHCenter);
    waiting->setWordWrap(true);
    column->addWidget(waiting);
    auto *hint = new kit::KitLabel(t.startWaitingText, kit::T::font(13), &kit::T::textMuted, this);
    hint->setObjectName(QStringLiteral("start-wait-text"));
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    hint->setMaximumWidth(460);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void StartWait::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::paper());
}

void showStartWaitAfter(QMainWindow *window, std::chrono::milliseconds after)
{
    if (!window || window->centralWidget()) return;
    QTimer::singleShot(after, window, [guard = QPointer<QMainWindow>(window)] {
        if (guard && !guard->centralWidget()) guard->setCentralWidget(new StartWait(guard));
    });
}

} // namespace shell
