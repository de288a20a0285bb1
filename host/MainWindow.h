#pragma once

#include <QMainWindow>
#include <QSize>

#include <optional>

class QString;

namespace host {

// The one main window of the process: its first size, minimum size and placement.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1280, 800};
    static constexpr QSize kMinimumSize{720, 480};

    explicit MainWindow(QWidget *parent = nullptr);

    // The first content size from a test setting: "<width>x<height>", split at each lower-case
    // "x", empty and non-numeric pieces dropped; anything but exactly two numbers gives nothing.
    static std::optional<QSize> parseFirstSize(const QString &value);
};

} // namespace host
