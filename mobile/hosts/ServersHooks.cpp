#include "mobile/hosts/ServersHooks.h"

#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/shell/NoticePage.h"

namespace mobile::hosts {

ServersHooks &ServersHooks::instance()
{
    static ServersHooks hooks;
    return hooks;
}

void showUnavailable(QWidget *context, const QString &title, const QString &language)
{
    QWidget *page = NoticePage::unavailable(title, language);
    if (PhoneNavigator *navigator = PhoneNavigator::of(context)) {
        navigator->push(page);
        return;
    }
    FittedSheet::open(context, page);
}

} // namespace mobile::hosts
