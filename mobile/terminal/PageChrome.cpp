#include "mobile/terminal/PageChrome.h"

#include "terminal/ColourMath.h"

namespace mobile::term {

using terminal::custom_theme::over;
using terminal::custom_theme::withAlpha;

PageChrome::PageChrome(QColor background)
    : _background(background), _dark(terminal::custom_theme::luminance(background) < 0.4)
{ }

QColor PageChrome::text() const { return QColor::fromRgba(_dark ? 0xFFE3E8EC : 0xFF2A2622); }
QColor PageChrome::muted() const { return withAlpha(text(), 0.62); }
QColor PageChrome::hairline() const { return withAlpha(text(), 0.14); }
QColor PageChrome::key() const { return withAlpha(text(), _dark ? 0.16 : 0.09); }
QColor PageChrome::keyDown() const { return withAlpha(text(), _dark ? 0.32 : 0.2); }
QColor PageChrome::glass() const { return withAlpha(over(withAlpha(text(), _dark ? 0.07 : 0.05), _background), 0.78); }
QColor PageChrome::accent() const { return QColor::fromRgba(_dark ? 0xFFDCB57A : 0xFF7D551E); }
QColor PageChrome::onAccent() const { return QColor::fromRgba(_dark ? 0xFF241A0C : 0xFFFFFFFF); }
QColor PageChrome::good() const { return QColor::fromRgba(_dark ? 0xFF9FCAA8 : 0xFF38664A); }
QColor PageChrome::warning() const { return QColor::fromRgba(_dark ? 0xFFD9C588 : 0xFF74591B); }
QColor PageChrome::danger() const { return QColor::fromRgba(_dark ? 0xFFE3928F : 0xFF963C40); }

DockColors PageChrome::dockColors() const
{
    DockColors c;
    c.text = text();
    c.muted = muted();
    c.key = key();
    c.keyDown = keyDown();
    c.hairline = hairline();
    c.good = good();
    c.warning = warning();
    c.danger = danger();
    c.accent = accent();
    c.background = _background;
    c.dark = _dark;
    return c;
}

agents::DockColors PageChrome::agentColors() const
{
    return {text(), muted(), hairline(), good(), danger(), accent(), _dark};
}

} // namespace mobile::term
