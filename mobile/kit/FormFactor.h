#pragma once

#include <QSizeF>
#include <QString>

#include <optional>

class QWidget;

namespace mobile {

// The form factors the app frame can take: the desktop shell (the "tablet" frame of the app, which
// holds the desktop shell), the phone shell, and the tablet shell of a large touch screen.
enum class UiLayout { tablet, phone, touchTablet };

// The choice of the app frame. On Linux the desktop shell is the default for an open vault; the
// environment variable QUORVANE_FORM_FACTOR ("desktop", "phone" or "tablet") forces one, for
// tests, screenshots and phone builds. With no vault open the phone-style frame shows the lock
// and first-open screens whatever the choice.
class FormFactor final {
public:
    FormFactor() = delete;

    static constexpr const char *kVariable = "QUORVANE_FORM_FACTOR";

    // The forced form factor, none when the variable is unset or names none of the three.
    static std::optional<UiLayout> forced();
    // The layout for a screen and window of these logical sizes.
    static UiLayout choose(QSizeF screen, QSizeF window);
    // Measures the window's screen (its size divided by the screen's ratio when above 0).
    static UiLayout of(const QWidget *window);
    // The factor by which tablet content is scaled: always 1.
    static double scaleFor(double windowWidth);
    // Whether this device is a handset: only when the phone form factor is forced.
    static bool isPhoneDevice();

    enum class Frame { tabletFrame, phoneFrame };
    // The frame to build: the tablet frame (desktop shell) only with a vault open and a tablet
    // layout; else the phone frame (the lock screen without a vault, the phone shell with one).
    static Frame frameFor(bool vaultOpen, UiLayout layout);
    // True while the tablet frame shows an open vault; written by every frame choice.
    static bool tabletActive();
    static Frame decide(bool vaultOpen, UiLayout layout);

    static QString name(UiLayout layout);
};

} // namespace mobile
