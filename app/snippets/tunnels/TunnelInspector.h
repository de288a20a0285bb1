#pragma once

// The editor of one port rule beside the desktop tunnels page: name, direction, server, where it
// listens and, unless it is a SOCKS proxy, its destination; a working copy that Save checks and
// copies onto the stored rule (adding a new one), Cancel drops. Port fields keep their text as
// typed; only a valid port reaches the copy. A bind address beyond loopback shows a warning.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace app {
class OpenVault;
}
namespace kit {
class Field;
class Inspector;
} // namespace kit
namespace vault {
class PortRule;
}

namespace snippets {

class TunnelInspector final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> closed;                                    // after Save, Cancel or Close
        std::function<void(std::shared_ptr<vault::PortRule>)> duplicate; // a saved rule
        std::function<void(std::shared_ptr<vault::PortRule>)> remove;    // asks first
        std::function<QString(const vault::PortRule &)> route;           // the stored rule's live route
    };

    // `stored` null edits a new rule in the vault the scope adds to.
    TunnelInspector(app::OpenVault &vault, std::shared_ptr<vault::PortRule> stored, Actions actions,
                    QWidget *parent = nullptr);

    const std::shared_ptr<vault::PortRule> &stored() const { return _stored; }
    const vault::PortRule &draft() const { return *_draft; }
    bool isNew() const { return _isNew; }
    // Checks and normalises the copy, then stores it; false (and the errors shown) when refused.
    bool save();
    kit::Inspector *frame() const { return _frame; }

private:
    void build();
    bool valid();
    std::vector<QWidget *> sections();

    app::OpenVault &_vault;
    std::shared_ptr<vault::PortRule> _stored;
    std::shared_ptr<vault::PortRule> _draft;
    bool _isNew = false;
    bool _errorsShown = false;
    QString _bindPortText;
    QString _destPortText;
    Actions _actions;
    kit::Inspector *_frame = nullptr;
};

} // namespace snippets
