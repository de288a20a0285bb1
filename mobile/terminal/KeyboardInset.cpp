#include "mobile/terminal/KeyboardInset.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QRectF>

namespace mobile::term {

KeyboardInset &KeyboardInset::shared()
{
    static KeyboardInset *inset = new KeyboardInset;
    return *inset;
}

KeyboardInset::KeyboardInset()
{
    if (QInputMethod *method = QGuiApplication::inputMethod())
        connect(method, &QInputMethod::keyboardRectangleChanged, this, [this] {
            if (!_reported) Q_EMIT changed();
        });
}

double KeyboardInset::height() const
{
    if (_reported) return *_reported;
    const QInputMethod *method = QGuiApplication::inputMethod();
    return method && method->isVisible() ? method->keyboardRectangle().height() : 0;
}

void KeyboardInset::report(std::optional<double> height)
{
    if (height == _reported) return;
    _reported = height;
    Q_EMIT changed();
}

} // namespace mobile::term
