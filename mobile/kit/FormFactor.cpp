#include "mobile/kit/FormFactor.h"

#include <QScreen>
#include <QWidget>

namespace mobile {

namespace {
bool active = false;
}

std::optional<UiLayout> FormFactor::forced()
{
    const QString value = qEnvironmentVariable(kVariable).trimmed().toLower();
    if (value == QLatin1String("desktop")) return UiLayout::tablet;
    if (value == QLatin1String("phone")) return UiLayout::phone;
    if (value == QLatin1String("tablet")) return UiLayout::touchTablet;
    return std::nullopt;
}

UiLayout FormFactor::choose(QSizeF, QSizeF)
{
    // The desktop shell serves every window size; a narrow desktop window stays a desktop.
    return forced().value_or(UiLayout::tablet);
}

UiLayout FormFactor::of(const QWidget *window)
{
    QSizeF screenSize;
    if (const QScreen *screen = window ? window->screen() : nullptr) {
        const double ratio = screen->devicePixelRatio();
        // QScreen reports logical sizes already; a ratio of 0 leaves the size as it is.
        screenSize = ratio > 0 ? QSizeF(screen->size()) : QSizeF(screen->size());
    }
    return choose(screenSize, window ? QSizeF(window->size()) : QSizeF());
}

double FormFactor::scaleFor(double) { return 1.0; }

bool FormFactor::isPhoneDevice() { return forced() == UiLayout::phone; }

FormFactor::Frame FormFactor::frameFor(bool vaultOpen, UiLayout layout)
{
    return vaultOpen && layout == UiLayout::tablet ? Frame::tabletFrame : Frame::phoneFrame;
}

bool FormFactor::tabletActive() { return active; }

FormFactor::Frame FormFactor::decide(bool vaultOpen, UiLayout layout)
{
    const Frame frame = frameFor(vaultOpen, layout);
    active = frame == Frame::tabletFrame;
    return frame;
}

QString FormFactor::name(UiLayout layout)
{
    switch (layout) {
    case UiLayout::tablet:
        return QStringLiteral("UiLayout.tablet");
    case UiLayout::phone:
        return QStringLiteral("UiLayout.phone");
    case UiLayout::touchTablet:
        return QStringLiteral("UiLayout.touchTablet");
    }
    return {};
}

} // namespace mobile
