#pragma once

#include <QWidget>

namespace kit {
class ButtonFrame;
class ElidedText;
} // namespace kit

namespace hosts {

class HostsPage;

// The bar over the hosts page while hosts or groups are picked: the count of hosts the bulk
// actions act on, clear, move to group, and the bulk openings and actions that are available.
class SelectionBar final : public QWidget {
    Q_OBJECT

public:
    explicit SelectionBar(HostsPage &page, QWidget *parent = nullptr);
    // Reads the picks again.
    void refresh();
    QString countText() const;
    kit::ButtonFrame *button(const QString &key) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HostsPage &_page;
    kit::ElidedText *_count;
};

} // namespace hosts
