#pragma once

#include "data/account/GoogleSignIn.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace account {

// One provider's sign-in button, drawn after the provider's branding: a rounded outline with the
// provider's mark at the left edge and the label centred. Without an action it is disabled.
class SsoButton final : public QAbstractButton {
    Q_OBJECT
public:
    SsoButton(SsoProvider provider, const QString &label, std::function<void()> action, int height = 50,
              int radius = 12, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    qreal shownOpacity() const { return _opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fadeTo(qreal opacity);
    // Light or dark: the brightness of the app's current palette.
    bool dark() const;

    SsoProvider _provider;
    int _height;
    int _radius;
    bool _enabled;
    qreal _opacity;
    QVariantAnimation *_fade;
};

// The column of sign-in buttons: Google first, then Apple, 12 apart; each as wide as the column.
// Sign in with Apple needs the operating system's service, which Linux does not have, so the
// desktop shows only Google.
class SsoButtons final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool showGoogle = true;
        bool showApple = false;
        QString googleLabel;
        QString appleLabel;
        std::function<void()> onGoogle; // none: disabled
        std::function<void()> onApple;
        int height = 50;
        int radius = 12;
        int gap = 12;
        QString keyPrefix = QStringLiteral("sso");
    };
    explicit SsoButtons(Options options, QWidget *parent = nullptr);
};

} // namespace account
