#pragma once

#include "app/forms/views/FormMoreBar.h"
#include "app/kit/AnyIcon.h"
#include "app/sessions/Uses.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace app {
class OpenVault;
class TerminalLook;
} // namespace app
namespace kit {
class FlatButton;
}
namespace vault {
class AutoSaver;
}

namespace forms {

class ServerEdit;

// A footer button of the host and group forms: icon and label from 120 px of width, the icon
// alone below it; the label always in the tooltip; disabled without an action.
class FooterButton final : public QWidget {
    Q_OBJECT

public:
    FooterButton(const QString &label, kit::AnyIcon::Source icon, std::function<void()> onPressed,
                 kit::ColourRole color = {}, bool secondary = false, QWidget *parent = nullptr);
    bool showsLabel() const { return _showsLabel; }
    kit::FlatButton *button() const { return _button; }
    // Room for the whole label: at least the 120 from which it is shown.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _label;
    kit::AnyIcon::Source _icon;
    kit::FlatButton *_button;
    int _labelledWidth = 0; // the button with its whole label, and the gap after it
    bool _showsLabel = true;
};

// The operating-system mark at the start of the host's address field: the logo of the system
// shown (the server glyph without one); a click opens the system choices. The automatic entry
// travels as the empty text and comes back as none.
class SystemMark final : public QWidget {
    Q_OBJECT

public:
    using Choices = std::vector<std::pair<std::optional<QString>, QString>>;
    SystemMark(std::optional<kit::AnyIcon::Source> logo, const QString &tooltip, Choices choices,
               std::optional<QString> value, std::function<void(std::optional<QString>)> onChanged,
               QWidget *parent = nullptr);
    QSize sizeHint() const override { return {32, 28}; }
    // Opens the menu (tests pick from it).
    class QMenu *open();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<kit::AnyIcon::Source> _logo;
    Choices _choices;
    std::optional<QString> _value;
    std::function<void(std::optional<QString>)> _onChanged;
};

// The auto-saver of a host or group form: none while the device's autoSave is off or the item
// is new; else the edit's, made and started on first use and owned by `owner`. Its save writes
// the edit into the vault's data and pushes the theme to open panes; `refresh` rebuilds
// the form unless it is gone (`isDisposed`).
vault::AutoSaver *serverAutoSaver(ServerEdit &edit, app::Uses<app::OpenVault, app::TerminalLook> services,
                                  QObject *owner, std::function<bool()> isDisposed, std::function<void()> refresh);
// Writes what is pending, then ends the edit's auto-saver.
void dropServerAutoSaver(ServerEdit &edit);

// An optional text as a field's value (invalid when unset), and back (unset when empty).
QVariant optionalValue(const std::optional<QString> &value);
std::optional<QString> fromVariant(const QVariant &value);

} // namespace forms
