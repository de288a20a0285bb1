#include "app/shell/RootGates.h"

#include "app/shell/RootTexts.h"
#include "core_api/ShownText.h"

#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/views/PhoneFirstOpenView.h"

#include "app/kit/AfterPaint.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/lock/QuickUnlockView.h"
#include "app/lock/service/AppLock.h"
#include "app/shell/FirstLaunchMotion.h"
#include "app/shell/LaunchSplash.h"
#include "data/ServerText.h"
#include "data/vault/AppData.h"
#include "data/vault/LoadMarks.h"
#include "data/vault/VaultStore.h"
#include "data/vault/ZelvikVaultCore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace shell {

namespace {

class IconView final : public QWidget {
public:
    IconView(int size, QWidget *parent) : QWidget(parent) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = rect();
        const double radius = box.width() * 22 / 96;
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        p.setClipPath(shape);
        if (const auto &image = LaunchIcon::image()) p.drawImage(box, *image);
        else p.fillPath(shape, QColor(0xFF1F2733));
    }
};

} // namespace

OpenedVault::~OpenedVault()
{
    // The model goes before the store it writes through, once a write in flight has ended.
    vault::retire(std::move(data), std::move(store));
}

QCoro::Task<std::unique_ptr<OpenedVault>> OpenedVault::load()
{
    auto opened = std::make_unique<OpenedVault>();
    opened->store = std::make_unique<vault::VaultStore>(std::make_shared<vault::ZelvikVaultCore>());
    opened->data = std::make_unique<vault::AppData>(opened->store.get());
    co_await opened->data->load();
    co_return opened;
}

QLabel *rootText(const QString &text, int pixelSize, int weight, bool muted, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextFormat(Qt::PlainText);
    kit::followTokens(label, {{QPalette::WindowText, muted ? &kit::T::textMuted : &kit::T::text}});
    return label;
}

QWidget *appIcon(int size, QWidget *parent) { return new IconView(size, parent); }

AppLockGate::AppLockGate(app::AppLock &lock, std::optional<QString> email, QWidget *child, QWidget *parent)
    : QWidget(parent), _lock(&lock), _email(std::move(email)), _child(child), _stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("app-lock-gate"));
    _child->setParent(this);
    _stack->addWidget(_child);
    connect(&lock, &app::AppLock::changed, this, &AppLockGate::follow);
    follow();
}

bool AppLockGate::showsLock() const { return _view && _stack->currentWidget() == _view; }

app::QuickUnlockView *AppLockGate::lockView() const { return _view.data(); }

void AppLockGate::follow()
{
    const bool locked = _lock && _lock->locked();
    if (locked && !_view) {
        // A fresh view for each lock, so that no digit or password of before stays in it.
        _view = new app::QuickUnlockView(
            *_lock, _email, [] {}, {}, true, this);
        _view->setObjectName(QStringLiteral("app-locked"));
        _stack->addWidget(_view);
    }
    // The app below is neither painted nor focusable while locked: the stack hides it.
    if (locked) _stack->setCurrentWidget(_view);
    else {
        _stack->setCurrentWidget(_child);
        if (_view) {
            _stack->removeWidget(_view);
            _view->deleteLater();
            _view = nullptr;
        }
        LaunchIcon::letGo();
    }
}

void AppLockGate::paintEvent(QPaintEvent *)
{
    if (showsLock()) QPainter(this).fillRect(rect(), kit::T::paper());
}

} // namespace shell
