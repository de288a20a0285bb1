#pragma once

#include "app/kit/AnyIcon.h"
#include "mobile/kit/PhonePress.h"

#include <functional>

class QVariantAnimation;

namespace mobile {

// The foldable header of a group in grouped lists: a chevron that turns down while open, the
// title, and a count badge; 32 high, one tap target announced as expanding or collapsing.
class GroupHeader final : public PhonePress {
    Q_OBJECT

public:
    GroupHeader(const QString &title, int count, bool collapsed, std::function<void()> onToggle,
                const QString &key = {}, QWidget *parent = nullptr);

    void setCollapsed(bool collapsed);
    double chevronTurn() const { return _turn; }
    QSize sizeHint() const override { return {320, 32}; }

protected:
    void paintContent(QPainter &painter) override;

private:
    QString _title;
    int _count;
    bool _collapsed;
    double _turn;
    QVariantAnimation *_turning;
};

// The empty state of a list: a large icon, the title, the message and, with an action, a filled
// button as wide as its label.
class EmptyView final : public QWidget {
    Q_OBJECT

public:
    EmptyView(kit::AnyIcon::Source icon, const QString &title, const QString &message, const QString &actionLabel = {},
              std::function<void()> onAction = {}, const QString &actionKey = {}, QWidget *parent = nullptr);
};

} // namespace mobile
