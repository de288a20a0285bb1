#include "app/sending/SendPeople.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sending/SendViews.h"
#include "app/sending/views/SendVerify.h"
#include "app/teams/views/FingerprintGrid.h"
#include "data/sending/SendHelpers.h"
#include "data/sending/SendService.h"
#include "data/sending/SendTexts.h"
#include "data/teams/TeamService.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace sending {

namespace {

void swapBody(QWidget *owner, QWidget *&body, QWidget *fresh)
{
    QWidget *old = body;
    body = fresh;
    owner->layout()->addWidget(fresh);
    fresh->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

QVBoxLayout *bareColumn(QWidget *owner)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// On the phone the page goes on the navigator; the desktop's settings window has no page stack, so
// there it opens as a dialog over the window, closed by Escape or a click beside it.
void pushPage(QWidget *from, QWidget *page)
{
    if (mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(from)) {
        navigator->push(page);
        return;
    }
    page->setMinimumSize(440, 520);
    kit::pushModal(from, page, {}); // a refused page is deleted there
}

// A person's row: the address, the key's state under it, "Forget" at the end; a tap checks the key.
class PersonRow final : public QWidget {
public:
    PersonRow(const QString &email, QWidget *state, QWidget *forget, std::function<void()> onTap)
        : _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("send-person-") + email);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 8, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *address = new kit::KitLabel(email, kit::T::font(15),
                                          [] { return mobile::Ws::label.on(!kit::T::isLight()); });
        texts->addWidget(address);
        texts->addWidget(state, 0, Qt::AlignLeft);
        row->addLayout(texts, 1);
        row->addWidget(forget);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
};

} // namespace

SendKeysSection::SendKeysSection(SendService &service, teams::TeamService &team, QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _team(&team), _language(std::move(language))
{
    setObjectName(QStringLiteral("send-keys-holder"));
    bareColumn(this);
    if (service.linked()) service.refreshContacts();
    connect(&service, &SendService::changed, this, &SendKeysSection::rebuild);
    rebuild();
}

void SendKeysSection::rebuild()
{
    auto *fresh = new QWidget;
    auto *column = bareColumn(fresh);
    if (_service && _service->linked()) {
        const VT vt = VT::forCode(_language);
        int people = 0;
        for (const auto &contact : _service->contacts())
            if (contact.remembered) ++people;
        mobile::ValueRow::Options mine;
        mine.key = QStringLiteral("send-my-code");
        mine.onTap = [this] {
            if (_team) pushPage(this, new MyVerifyCodesPage(*_team, _language));
        };
        mobile::ValueRow::Options others;
        others.key = QStringLiteral("send-people");
        if (people > 0) others.value = QString::number(people);
        others.onTap = [this] {
            if (_service) pushPage(this, new SendPeoplePage(*_service, _language));
        };
        mobile::Section::Options options;
        options.header = vt.t(QStringLiteral("section"));
        options.info = vt.t(QStringLiteral("peopleText"));
        auto *section = new mobile::Section({new mobile::ValueRow(vt.t(QStringLiteral("myCode")), mine),
                                             new mobile::ValueRow(vt.t(QStringLiteral("people")), others)},
                                            options);
        section->setObjectName(QStringLiteral("send-keys"));
        column->addWidget(section);
    }
    setVisible(_service && _service->linked());
    swapBody(this, _body, fresh);
}

MyVerifyCodesPage::MyVerifyCodesPage(teams::TeamService &team, QString language, QWidget *parent)
    : QWidget(parent), _team(&team), _language(std::move(language))
{
    setObjectName(QStringLiteral("my-codes-page"));
    bareColumn(this);
    if (!team.overview()) team.refresh();
    connect(&team, &teams::TeamService::changed, this, &MyVerifyCodesPage::rebuild);
    rebuild();
}

void MyVerifyCodesPage::rebuild()
{
    const VT vt = VT::forCode(_language);
    const QString fingerprint = _team && _team->overview()
        ? QString::fromStdString(_team->overview()->fingerprint).trimmed()
        : QString();
    QWidget *shown = nullptr;
    if (!fingerprint.isEmpty()) {
        shown = new teams::FingerprintGrid(fingerprint, _language, teams::FingerprintGrid::Form::phone);
        shown->setObjectName(QStringLiteral("my-fingerprint"));
    } else {
        shown = new kit::KitLabel(QStringLiteral("…"), kit::T::font(15), &kit::T::textMuted);
        shown->setObjectName(QStringLiteral("my-fingerprint-loading"));
    }
    mobile::Section::Options options;
    options.footer = vt.t(QStringLiteral("myCodeText"));
    mobile::LargePage::Options page;
    page.back = kit::KitTexts::of(_language).back;
    auto *large = new mobile::LargePage(vt.t(QStringLiteral("myCode")), {new mobile::Section({shown}, options)}, page);
    auto *fresh = new QWidget;
    bareColumn(fresh)->addWidget(large);
    swapBody(this, _body, fresh);
}

namespace {

// What a person's row shows: the address and the state of its key.
struct PersonLine {
    enum State { changed, notVerified, verified };
    QString email;
    State state = notVerified;
    bool operator==(const PersonLine &) const = default;
};

} // namespace

SendPeoplePage::SendPeoplePage(SendService &service, QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _language(std::move(language))
{
    setObjectName(QStringLiteral("send-people-page"));
    const VT vt = VT::forCode(_language);
    _empty = new mobile::EmptyView(kit::QvGlyph::team, vt.t(QStringLiteral("peopleEmpty")),
                                   vt.t(QStringLiteral("peopleText")));
    _empty->setObjectName(QStringLiteral("send-people-empty"));
    // Each person keeps a row as the service reads its lists again: a Forget under the finger stays.
    _people = new mobile::ModelSections([this](const kit::RowsModel &rows, int at) { return row(rows, at); });
    mobile::LargePage::Options page;
    page.back = kit::KitTexts::of(_language).back;
    bareColumn(this)->addWidget(new mobile::LargePage(vt.t(QStringLiteral("peopleTitle")), {_empty, _people}, page));
    service.refreshContacts();
    service.refresh();
    connect(&service, &SendService::changed, this, &SendPeoplePage::refresh);
    refresh();
}

void SendPeoplePage::refresh()
{
    if (!_service) return;
    const VT vt = VT::forCode(_language);
    const auto held = _service->held();
    mobile::ModelSections::Part part;
    part.id = QStringLiteral("people");
    part.key = QStringLiteral("send-people-list");
    part.footer = vt.t(QStringLiteral("peopleText"));
    for (const auto &contact : _service->contacts()) {
        if (!contact.remembered) continue;
        const QString email = QString::fromStdString(contact.email);
        const auto found = held.find(email.toLower());
        const bool changed = found != held.end() &&
            std::any_of(found->second.begin(), found->second.end(),
                        [](const auto &item) { return item.keyChange && item.keyChange->changed; });
        const PersonLine::State state = changed ? PersonLine::changed
            : !contact.verified                 ? PersonLine::notVerified
                                                : PersonLine::verified;
        part.rows.push_back({email, QVariant::fromValue(PersonLine{email, state})});
    }
    const bool none = part.rows.empty();
    std::vector<mobile::ModelSections::Part> parts;
    if (!none) parts.push_back(std::move(part));
    _people->setSections(std::move(parts));
    _empty->setVisible(none);
    _people->setVisible(!none);
}

QWidget *SendPeoplePage::row(const kit::RowsModel &rows, int at)
{
    const VT vt = VT::forCode(_language);
    const PersonLine line = rows.value<PersonLine>(at);
    const QString email = line.email;
    QWidget *state = nullptr;
    if (line.state == PersonLine::changed) {
        QFont font = kit::T::font(13);
        font.setWeight(QFont::Medium);
        state = new kit::KitLabel(vt.t(QStringLiteral("changed")), font, &kit::T::danger);
    } else if (line.state == PersonLine::notVerified) {
        state = new kit::KitLabel(vt.t(QStringLiteral("notVerified")), kit::T::font(13),
                                  [] { return mobile::Ws::secondary.on(!kit::T::isLight()); });
    } else {
        state = verifiedMark([] { return mobile::Ws::success.on(!kit::T::isLight()); },
                             vt.t(QStringLiteral("verified")), _language);
    }
    state->setObjectName(QStringLiteral("send-person-state-") + email);
    kit::FlatButton::Options look;
    look.foreground = &kit::T::danger;
    look.height = 44;
    auto *forget = new kit::FlatButton(
        vt.t(QStringLiteral("forget")), [this, email] { this->forget(email); }, look);
    forget->setObjectName(QStringLiteral("send-forget-") + email);
    forget->setMinimumSize(44, 44);
    return new PersonRow(email, state, forget, [this, email] { open(email); });
}

QCoro::Task<void> SendPeoplePage::open(QString email)
{
    if (!_service) co_return;
    const auto held = _service->held();
    const auto found = held.find(email.toLower());
    if (found != held.end() && found->second.front().keyChange) {
        auto resolving = resolveKeyChanged(this, *_service, *found->second.front().keyChange, email, std::nullopt,
                                           _language, false);
        co_await std::move(resolving);
        co_return;
    }
    auto comparing = compareCode(this, *_service, email, _language, false);
    co_await std::move(comparing);
}

QCoro::Task<void> SendPeoplePage::forget(QString email)
{
    const VT vt = VT::forCode(_language);
    QPointer<SendPeoplePage> self(this);
    std::vector<mobile::AlertAction> actions{
        mobile::AlertAction::closingWith(kit::KitTexts::of(_language).cancel, false),
        mobile::AlertAction::closingWith(vt.t(QStringLiteral("forget")), true, QStringLiteral("send-forget-yes"), false,
                                         true)};
    auto *alert = new mobile::AlertBox(vt.t(QStringLiteral("forget")),
                                       vt.t(QStringLiteral("forgetText"), {{"email", email}}), actions);
    auto asking = mobile::PhoneDialogs::openAlert(this, alert);
    const QVariant answer = co_await std::move(asking);
    if (!self || !answer.toBool() || !_service) co_return;
    try {
        auto forgetting = _service->forget(email);
        co_await std::move(forgetting);
    } catch (const std::exception &error) {
        if (self) kit::showToast(this, sendErrorText(_language, error));
    }
}

} // namespace sending
