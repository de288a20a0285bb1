#include "mobile/forms/LoginKeyPicker.h"

#include "mobile/kit/Haptic.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/Tile.h"

#include <QPointer>

namespace mobile::forms {

namespace {
constexpr char32_t kMinusCircle = 0xe15d;
}

LoginKeyPicker::LoginKeyPicker(const QString &language, Choices choices,
                               std::function<void(std::optional<QString>)> onKey, std::function<void(QString)> onLogin,
                               QWidget *parent)
    : SettingsPage(choices.title, PagesTexts(language).t("back"), parent), _t(language), _c(std::move(choices)),
      _onKey(std::move(onKey)), _onLogin(std::move(onLogin))
{
    setObjectName(QStringLiteral("login-key-picker"));
}

void LoginKeyPicker::choose(const std::function<void()> &callback)
{
    Haptic::select();
    QPointer<LoginKeyPicker> self(this);
    callback();
    if (self) close();
}

std::vector<QWidget *> LoginKeyPicker::build()
{
    std::vector<QWidget *> sections;
    QPointer<LoginKeyPicker> self(this);
    const bool noLogin = !_c.loginId.has_value();
    std::vector<QWidget *> keys;
    keys.push_back(iconChoiceRow(QStringLiteral("key-none"), kMinusCircle, Ws::secondary, _c.noneLabel,
                                 noLogin && !_c.keyId, [self] {
                                     if (self) self->choose([self] { self->_onKey(std::nullopt); });
                                 }));
    for (const auto &[id, label] : _c.keys)
        keys.push_back(iconChoiceRow(QStringLiteral("key-") + id, icons::key, Ws::secondary, label,
                                     noLogin && _c.keyId == id, [self, id = id] {
                                         if (self) self->choose([self, id] { self->_onKey(id); });
                                     }));
    sections.push_back(new Section(keys, {.dividerInset = 56}));
    if (!_c.logins.empty()) {
        std::vector<QWidget *> logins;
        for (const auto &[id, label] : _c.logins)
            logins.push_back(iconChoiceRow(QStringLiteral("login-") + id, icons::person, Ws::secondary, label,
                                           _c.loginId == id, [self, id = id] {
                                               if (self) self->choose([self, id] { self->_onLogin(id); });
                                           }));
        sections.push_back(new Section(
            logins, {.header = _t.t("savedLogins"), .footer = _t.t("savedLoginsFooter"), .dividerInset = 56}));
    }
    return sections;
}

} // namespace mobile::forms
