#pragma once

#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Ws.h"

#include "app/kit/AnyIcon.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace mobile::vaults {

// Takes every item out of a layout; its widgets go at the next turn of the event loop.
void clearLayout(QVBoxLayout *layout);

// A row of a grouped phone list: a title of at most two lines, a subtitle, an optional trailing
// icon in the accent colour; a tap runs the action when there is one.
class PhoneItemRow final : public PhonePress {
    Q_OBJECT

public:
    PhoneItemRow(const QString &title, const QString &subtitle, std::optional<kit::AnyIcon::Source> trailing,
                 std::function<void()> onTap, QWidget *parent = nullptr);

    const QString &title() const { return _title; }
    const QString &subtitle() const { return _subtitle; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(80, 44); }

protected:
    void paintContent(QPainter &painter) override;

private:
    double textWidth(int width) const;

    QString _title;
    QString _subtitle;
    std::optional<kit::AnyIcon::Source> _trailing;
};

} // namespace mobile::vaults
