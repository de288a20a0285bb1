#include "app/shell/TerminalSettingsPage.h"

#include "app/sessions/TerminalLook.h"
#include "app/shell/SettingsGroupPage.h"
#include "data/DevicePrefs.h"
#include "data/NavSections.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/Section.h"

#include <QTimer>
#include <QVBoxLayout>

namespace shell {

TerminalSettingsPage::TerminalSettingsPage(app::TerminalLook &look, const QString &language, QWidget *parent)
    : QWidget(parent), _lifetime(&look.lifetime()), _look(look), _language(language)
{
    setObjectName(QStringLiteral("settings-terminal"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // Changes come from inside the page (a switch being flipped): build again after it returns.
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this,
            [this] { QTimer::singleShot(0, this, &TerminalSettingsPage::rebuild); });
}

void TerminalSettingsPage::rebuild()
{
    QWidget *old = _body;
    _body = build();
    layout()->addWidget(_body);
    _body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

QWidget *TerminalSettingsPage::build()
{
    const l10n::ST st(_language);
    auto *bold = new SwitchSettingRow(st.boldBright(), appdata::DevicePrefs::shared().boldIsBright,
                                      [this](bool on) {
                                          appdata::DevicePrefs::shared().change(
                                              [on](appdata::DevicePrefs &p) { p.boldIsBright = on; });
                                          if (_lifetime) _look.applyBoldSetting();
                                      },
                                      {st.boldBrightNote(), QString(), QStringLiteral("settings-bold-bright")});
    auto *display = new mobile::Section({bold}, {});
    display->setObjectName(QStringLiteral("settings-display-section"));
    const QString title = appdata::NavSections::label(appdata::SettingsGroup::terminal, appdata::NavLayout::desktop,
                                                      _language);
    std::vector<QWidget *> sections{display};
    if (hideSections() && _lifetime) {
        QPointer<TerminalSettingsPage> self(this);
        for (QWidget *section : hideSections()(*_lifetime, _language, [self] {
                 if (self) QTimer::singleShot(0, self, &TerminalSettingsPage::rebuild);
             }))
            sections.push_back(section);
    }
    return new SettingsGroupPage(title, sections, _language, this);
}

TerminalSettingsPage::HideSections &TerminalSettingsPage::hideSections()
{
    static HideSections sections;
    return sections;
}

} // namespace shell
