#pragma once

#include "data/account/AccountApi.h"
#include "mobile/account/AccountSheetFrame.h"

#include <optional>

namespace mobile::accountpage {

// Changes the vault password, which opens the vault on every device of the account: the current
// one and the new one twice; the core judges the new one and makes the new recovery kit. Only a
// mismatch of the two new ones is refused here, compared exactly. Keys: "password-cancel",
// "password-change", "password-old", "password-new", "password-repeat".
class ChangePasswordSheet final : public AccountSheetFrame {
    Q_OBJECT

public:
    ChangePasswordSheet(std::shared_ptr<::account::AccountApi> api, QString language, QWidget *parent = nullptr);

    static QCoro::Task<void> open(QWidget *context, std::shared_ptr<::account::AccountApi> api, QString language);

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    QCoro::Task<void> change();

protected:
    void rebuild() override;

private:
    std::shared_ptr<::account::AccountApi> _api;
    QString _language;
    QString _current, _new, _repeat;
    bool _busy = false;
    bool _built = false;
    std::optional<QString> _error;
};

} // namespace mobile::accountpage
