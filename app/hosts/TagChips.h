#pragma once

#include "app/kit/HoverBox.h"
#include "app/sessions/Guarded.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {
class OpenVault;
}

namespace hosts {

// The small section headings of the new-tab page, the server picker and the side panel.
class ListHeading final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { newTab, picker, sidePanel };
    ListHeading(Kind kind, const QString &title, std::optional<int> count = std::nullopt, QWidget *parent = nullptr);
    // The title as shown (upper-cased for the picker and the side panel).
    QString shownTitle() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    Kind _kind;
    QString _title;
    std::optional<int> _count;
};

// The bar under the hosts page's top bar that counts sync conflicts; no space at all without
// any. A click opens the conflicts dialog through `onOpen`.
class ConflictsNotice final : public kit::HoverBox {
    Q_OBJECT

public:
    ConflictsNotice(app::OpenVault &vault, std::function<void()> onOpen, QWidget *parent = nullptr);
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    app::Guarded<app::OpenVault> _vault;
    QString _text;
};

} // namespace hosts
