#pragma once

#include "app/forms/DeskForm.h"

namespace kit {
class Field;
}
namespace vault {
class AppData;
class Identity;
} // namespace vault

namespace forms {

// The desktop editor of one host in the hosts page's inspector: address, name, group, tags, port
// and login in the first card, the rest behind the "more" bar, and Connect and Share in the
// footer. Inherited values show as "From group: " hints.
class HostForm final : public DeskForm {
    Q_OBJECT

public:
    HostForm(hosts::PageServices services, ServerEdit &edit, hosts::FormActions actions);
    ~HostForm() override;

    void close() override;

protected:
    void build() override;
    void refreshFields() override;
    QString title() const override;
    QString subtitle() const override;
    void saved() override;

private:
    QWidget *firstSection();
    std::vector<QWidget *> moreSections();
    void toggleMore();
    void pickNearby();
    void share();

    QPointer<kit::Field> _address;
    QPointer<kit::Field> _port;
    QPointer<kit::Field> _telnetPort;
    int _savesAtOpen = -1;
};

// The login menu shared by the host and group forms: none (the inherited key, or "Typed here"
// for Telnet), the vault's keys (key menu only), then the saved logins as "login:" + id.
QWidget *loginChoice(const QString &language, ServerEdit &edit, const vault::AppData &data,
                     const std::shared_ptr<vault::Identity> &inherited, const QString &key, bool keyMenu,
                     std::function<void()> changed);

} // namespace forms
