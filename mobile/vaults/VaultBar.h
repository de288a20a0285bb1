#pragma once

#include "app/kit/AnyIcon.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Ws.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace mobile::vaults {

// A circle 38 across in the fill colour with the icon at 20 (accent unless a colour is given),
// in a 44 by 44 target; a tap plays the selection haptic, then runs the action.
class RoundBarButton final : public PhonePress {
    Q_OBJECT

public:
    RoundBarButton(kit::AnyIcon::Source icon, const QString &label, std::function<void()> onTap,
                   std::optional<RoleColor> colour = std::nullopt, const QString &key = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 44}; }
    const std::optional<RoleColor> &colour() const { return _colour; }
    // A new icon and spoken label in place, so that a button that follows live state is not remade.
    void setShown(kit::AnyIcon::Source icon, const QString &label);

protected:
    void paintContent(QPainter &painter) override;

private:
    kit::AnyIcon::Source _icon;
    std::optional<RoleColor> _colour;
};

// The top bar of the phone's vault pages: the leading control, the title with the scope under
// it in the middle (tappable when given an action: key "vault-switcher"), the round buttons at
// the end 6 apart; 54 tall, on the page colour.
class VaultBar final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString title;
        QString subtitle;
        QWidget *leading = nullptr;
        std::vector<QWidget *> buttons;
        std::function<void()> onTap;
        QString titleKey;
        QString subtitleKey;
        QString spokenLabel;
    };

    explicit VaultBar(Content content, QWidget *parent = nullptr);
    const QString &title() const { return _title; }
    const QString &subtitle() const { return _subtitle; }
    QWidget *titleBlock() const { return _block; }
    QSize sizeHint() const override { return {390, 54}; }
    // Its page has scrolled under it: a separator line at the bottom; none before any scrolling.
    void setScrolled(bool scrolled);
    bool scrolled() const { return _scrolled; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitEnds();

    QWidget *_leading = nullptr;
    QWidget *_trailing = nullptr;
    QString _title;
    QString _subtitle;
    QWidget *_block;
    bool _scrolled = false;
};

} // namespace mobile::vaults
