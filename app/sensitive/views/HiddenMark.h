#pragma once

// The small mark that tells that a terminal session covers sensitive data: an eye with a slash
// while any of its sessions hides, nothing otherwise.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace terminal {
class TerminalSession;
}

namespace sensitive {

class HiddenMark final : public QWidget {
    Q_OBJECT

public:
    HiddenMark(std::vector<terminal::TerminalSession *> sessions, int size, int left, int right,
               std::optional<QColor> colour = std::nullopt, QWidget *parent = nullptr);
    void setSessions(std::vector<terminal::TerminalSession *> sessions);
    bool shown() const { return _shown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    std::vector<QPointer<terminal::TerminalSession>> _sessions;
    std::vector<QMetaObject::Connection> _links;
    int _size;
    int _left;
    int _right;
    std::optional<QColor> _colour;
    bool _shown = false;
};

} // namespace sensitive
