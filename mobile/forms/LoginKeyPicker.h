#pragma once

#include "mobile/forms/PagesKit.h"
#include "mobile/forms/PagesTexts.h"

#include <optional>
#include <utility>

namespace mobile::forms {

// How a host or group signs in: no key, one of the vault's keys, or one of its saved logins. The
// page lists what the form hands it, marks the current choice (a saved login wins over a key) and
// reports the new one, then closes.
class LoginKeyPicker final : public SettingsPage {
    Q_OBJECT

public:
    using Entry = std::pair<QString, QString>; // id, label

    struct Choices {
        QString title;
        QString noneLabel;
        std::vector<Entry> keys;
        std::vector<Entry> logins;
        std::optional<QString> keyId;
        std::optional<QString> loginId;
    };

    LoginKeyPicker(const QString &language, Choices choices, std::function<void(std::optional<QString>)> onKey,
                   std::function<void(QString)> onLogin, QWidget *parent = nullptr);

protected:
    std::vector<QWidget *> build() override;

private:
    void choose(const std::function<void()> &callback);

    PagesTexts _t;
    Choices _c;
    std::function<void(std::optional<QString>)> _onKey;
    std::function<void(QString)> _onLogin;
};

} // namespace mobile::forms
