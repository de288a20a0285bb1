#include "app/cloud/views/CloudSheet.h"

#include "app/cloud/service/CloudTexts.h"
#include "app/forms/views/FormMoreBar.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/MotionViews.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/views/SettingsPlatform.h"
#include "data/cloud/CloudRefresh.h"
#include "data/vault/AppData.h"
#include "data/vault/HostGroup.h"

#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace cloud {

using kit::T;

CloudForm::CloudForm(const CloudProvider &provider, CloudChoices &choices, bool connecting, bool sharedVault,
                     const QString &language, std::function<void()> onSubmit, QWidget *parent)
    : QWidget(parent), _provider(provider), _choices(choices), _connecting(connecting), _language(language)
{
    setObjectName(QStringLiteral("cloud-form"));
    const CloudTexts texts(language);
    auto *column = new QVBoxLayout(this);
    // Room for the focus glow of the fields.
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    const auto fieldOf = [&](const CloudField &f, bool first) {
        kit::Field::Options options;
        options.label = texts.fieldLabel(provider, f);
        options.hint = texts.fieldHint(f, connecting);
        options.value = choices.values.value(f.name);
        options.secret = f.secret;
        options.monospace = true;
        options.autofocus = first;
        auto *field = new kit::Field(options);
        field->setObjectName(cloudFieldKey(f));
        const QString name = f.name;
        // Every credential field, the extra ones under "more" too, takes the error away: the
        // user is correcting what was refused.
        connect(field, &kit::Field::changed, this, [this, name](const QString &text) {
            _choices.values.insert(name, text);
            setError(std::nullopt);
            Q_EMIT readyChanged();
        });
        connect(field, &kit::Field::submitted, this, [onSubmit] {
            if (onSubmit) onSubmit();
        });
        return field;
    };
    bool first = true;
    for (const CloudField &f : provider.fields) {
        if (f.extra) continue;
        if (!first) column->addSpacing(10);
        column->addWidget(fieldOf(f, first));
        first = false;
    }
    column->addSpacing(10);
    auto *help = new kit::KitLabel(texts.tokenHelp(provider), T::font(12), &T::textMuted);
    help->setWordWrap(true);
    help->setObjectName(QStringLiteral("cloud-token-help"));
    column->addWidget(help);
    column->addSpacing(6);
    const QUrl page(provider.tokenPage);
    auto *link = new kit::FlatButton(texts.linkLabel(provider), [page] { shell::openInBrowser(page); });
    link->setObjectName(QStringLiteral("cloud-token-page"));
    column->addWidget(link, 0, Qt::AlignLeft);
    if (sharedVault) {
        column->addSpacing(8);
        auto *note = new kit::KitLabel(texts.t(QStringLiteral("sharedNote")), T::font(12), &T::warning);
        note->setWordWrap(true);
        note->setObjectName(QStringLiteral("cloud-shared-note"));
        column->addWidget(note);
    }
    column->addSpacing(10);
    // The bar is made anew on each change: it shows what is changed behind it.
    _moreBarSlot = new QVBoxLayout;
    _moreBarSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_moreBarSlot);
    auto *moreFields = new QWidget;
    auto *more = new QVBoxLayout(moreFields);
    more->setContentsMargins(0, 6, 0, 0);
    more->setSpacing(10);
    for (const CloudField &f : provider.fields)
        if (f.extra) more->addWidget(fieldOf(f, false));
    more->addWidget(new kit::ToggleRow(
        texts.t(QStringLiteral("usePrivate")), texts.t(QStringLiteral("usePrivateDetail")), choices.usePrivate,
        [this](bool on) {
            _choices.usePrivate = on;
            refreshMore();
        },
        QStringLiteral("cloud-private")));
    kit::Field::Options user;
    user.label = texts.t(QStringLiteral("defaultUser"));
    user.value = choices.user;
    user.monospace = true;
    auto *userField = new kit::Field(user);
    userField->setObjectName(QStringLiteral("cloud-user"));
    connect(userField, &kit::Field::changed, this, [this](const QString &text) {
        _choices.user = text;
        refreshMore();
    });
    more->addWidget(userField);
    kit::Field::Options tag;
    tag.label = texts.t(QStringLiteral("onlyTag"));
    tag.hint = texts.t(QStringLiteral("allServers"));
    tag.value = choices.tag;
    auto *tagField = new kit::Field(tag);
    tagField->setObjectName(QStringLiteral("cloud-tag"));
    connect(tagField, &kit::Field::changed, this, [this](const QString &text) {
        _choices.tag = text;
        refreshMore();
    });
    more->addWidget(tagField);
    _more = new kit::MoreReveal(moreFields, _moreOpen);
    _more->setObjectName(QStringLiteral("cloud-more-fields"));
    column->addWidget(_more);
    _errorLabel = new kit::KitLabel(QString(), T::font(12.5), &T::danger);
    _errorLabel->setWordWrap(true);
    _errorLabel->setObjectName(QStringLiteral("cloud-error"));
    column->addSpacing(8);
    column->addWidget(_errorLabel);
    setError(std::nullopt);
    refreshMore();
}

bool CloudForm::ready() const { return !_connecting || _provider.complete(_choices.values); }

void CloudForm::setMoreOpen(bool open)
{
    _moreOpen = open;
    refreshMore();
}

void CloudForm::refreshMore()
{
    const CloudTexts texts(_language);
    if (_moreBar) {
        _moreBarSlot->removeWidget(_moreBar);
        _moreBar->hide();
        _moreBar->deleteLater();
    }
    _moreBar = new forms::FormMoreBar(
        _language, _moreOpen, texts.changes(_provider, _choices), [this] { setMoreOpen(!_moreOpen); },
        texts.moreHint(_provider));
    _moreBar->setObjectName(QStringLiteral("cloud-more"));
    _moreBarSlot->addWidget(_moreBar);
    _more->setShown(_moreOpen);
}

void CloudForm::setError(const std::optional<QString> &error)
{
    _error = error;
    _errorLabel->setText(error.value_or(QString()));
    _errorLabel->setVisible(error.has_value());
}

namespace {

// Runs one submit from the button: busy while it runs, the result into the form, or the dialog
// closed. The dialog may close meanwhile; everything is looked at through guards.
QCoro::Task<void> runSubmit(QPointer<CloudForm> form, QPointer<kit::PrimaryButton> button, CloudSubmit submit,
                            std::shared_ptr<CloudChoices> choices)
{
    if (!form || !button || button->busy() || !form->ready()) co_return;
    button->setBusy(true);
    form->setError(std::nullopt);
    const std::optional<QString> error = co_await submit(*choices);
    if (!form || !button) co_return;
    button->setBusy(false);
    if (error) form->setError(*error);
    else kit::closeDialogWith(form, true);
}

QCoro::Task<void> dialogWithCard(QWidget *context, const CloudProvider &provider, CloudChoices given, bool connecting,
                                 bool sharedVault, QString language, CloudSubmit submit)
{
    const CloudTexts texts(language);
    auto choices = std::make_shared<CloudChoices>(std::move(given));
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(440);
    // The card paints the surface; the scrolling part lets it through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setMinimumHeight(300);
    auto button = std::make_shared<QPointer<kit::PrimaryButton>>();
    auto formPtr = std::make_shared<QPointer<CloudForm>>();
    auto *form = new CloudForm(provider, *choices, connecting, sharedVault, language,
                               [formPtr, button, submit, choices] { runSubmit(*formPtr, *button, submit, choices); });
    *formPtr = form;
    scroll->setWidget(form);
    auto *cancel = new kit::FlatButton(texts.t(QStringLiteral("cancel")), nullptr);
    cancel->setObjectName(QStringLiteral("cloud-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, false); });
    auto *go = new kit::PrimaryButton(texts.t(connecting ? QStringLiteral("connect") : QStringLiteral("save")),
                                      nullptr);
    go->setObjectName(QStringLiteral("cloud-connect"));
    *button = go;
    go->setOnPressed([formPtr, button, submit, choices] { runSubmit(*formPtr, *button, submit, choices); });
    go->setEnabled(form->ready());
    QObject::connect(form, &CloudForm::readyChanged, go, [form, go] { go->setEnabled(form->ready()); });
    const QString title = connecting
        ? texts.t(QStringLiteral("connectTitle"), {{QStringLiteral("name"), provider.name}})
        : texts.t(QStringLiteral("settingsTitle"), {{QStringLiteral("name"), provider.name}});
    auto *card = new kit::DialogCard(title, scroll, {cancel, go});
    card->setObjectName(QStringLiteral("cloud-sheet"));
    const kit::ModalOptions options;
    co_await kit::openDialog(context, card, options);
}

QCoro::Task<bool> askWithDialog(QWidget *context, QString title, QString text, QString accept)
{
    const auto danger = kit::dialogs::Danger::yes;
    co_return co_await kit::dialogs::askYesNo(context, title, text, accept, danger);
}

CloudAskDrastic askerFor(QPointer<QWidget> context, const CloudProvider &provider, QString language)
{
    const QString name = provider.name;
    return [context, name, language](CloudMergePreview preview) -> QCoro::Task<bool> {
        if (!context) co_return false;
        const CloudTexts texts(language);
        const QString title = texts.t(QStringLiteral("drasticTitle"));
        const QString text = texts.t(QStringLiteral("drasticText"),
                                     {{QStringLiteral("name"), name},
                                      {QStringLiteral("leaving"), QString::number(preview.leaving)},
                                      {QStringLiteral("live"), QString::number(preview.live)}});
        const QString accept = texts.t(QStringLiteral("drasticGo"));
        co_return co_await cloudSeams().ask(context, title, text, accept);
    };
}

bool isShared(const vault::AppData &, const std::optional<QString> &vaultId) { return vaultId.has_value(); }

} // namespace

CloudSeams &cloudSeams()
{
    static CloudSeams seams{[](QWidget *context, QString text) { kit::showToast(context, text); }, askWithDialog,
                            dialogWithCard};
    return seams;
}

QCoro::Task<std::optional<QString>> connectSubmit(QPointer<QWidget> context, app::OpenVault &openVault,
                                                  const CloudProvider &provider, CloudChoices choices,
                                                  std::optional<QString> parentGroupId, std::optional<QString> vaultId)
{
    const app::Guarded<app::OpenVault> guard(openVault);
    const CloudTexts texts(openVault.language());
    try {
        vault::AppData &data = openVault.data();
        const CloudConnected made = co_await connectCloud(data, provider, choices, vaultId);
        if (!guard) co_return std::nullopt;
        if (const auto parent = data.group(parentGroupId); parent && parent->vaultId == vaultId)
            made.group->parentId = parent->id;
        data.changed();
        if (context) cloudSeams().toast(context, texts.count(QStringLiteral("imported"), made.update.added));
        co_return std::nullopt;
    } catch (const std::exception &e) {
        co_return texts.errorText(&e, provider);
    }
}

QCoro::Task<std::optional<QString>> changeSubmit(QPointer<QWidget> context, app::OpenVault &openVault,
                                                 std::shared_ptr<vault::HostGroup> group, CloudChoices choices)
{
    const app::Guarded<app::OpenVault> guard(openVault);
    const QString language = openVault.language();
    const CloudTexts texts(language);
    const CloudProvider *provider = group && group->cloud ? cloudProvider(group->cloud->provider) : nullptr;
    if (!provider) co_return texts.errorText(nullptr, *cloudProviders().front());
    try {
        CloudAskDrastic ask = askerFor(context, *provider, language);
        const CloudUpdate update = co_await changeCloud(openVault.data(), group, choices, ask);
        if (guard && context) cloudSeams().toast(context, texts.updateText(update));
        co_return std::nullopt;
    } catch (const std::exception &e) {
        co_return texts.errorText(&e, *provider);
    }
}

QCoro::Task<void> connectCloudAccount(QWidget *contextWidget, app::OpenVault &openVault, QString providerId,
                                      std::optional<QString> parentGroupId, std::optional<QString> vaultId,
                                      CloudDialog dialog)
{
    if (!dialog) dialog = cloudSeams().dialog;
    const CloudProvider *provider = cloudProvider(providerId);
    if (!provider) co_return;
    QPointer<QWidget> context(contextWidget);
    app::OpenVault *vault = &openVault;
    const bool shared = isShared(openVault.data(), vaultId);
    CloudSubmit submit = [context, vault, provider, parentGroupId, vaultId](CloudChoices &choices) {
        return connectSubmit(context, *vault, *provider, choices, parentGroupId, vaultId);
    };
    const CloudChoices fresh;
    const QString language = openVault.language();
    co_await dialog(contextWidget, *provider, fresh, true, shared, language, submit);
}

QCoro::Task<void> editCloudAccount(QWidget *contextWidget, app::OpenVault &openVault,
                                   std::shared_ptr<vault::HostGroup> group, CloudDialog dialog)
{
    if (!dialog) dialog = cloudSeams().dialog;
    const CloudProvider *provider = group && group->cloud ? cloudProvider(group->cloud->provider) : nullptr;
    if (!provider) co_return;
    CloudChoices choices;
    const QMap<QString, QString> shown = provider->publicFieldsOf(group->cloud->token);
    for (const CloudField &f : provider->fields)
        if (!f.secret && shown.contains(f.name)) choices.values.insert(f.name, shown.value(f.name));
    choices.usePrivate = group->cloud->isPrivate;
    choices.tag = group->cloud->tag;
    choices.user = cloudUserOf(openVault.data(), *group);
    QPointer<QWidget> context(contextWidget);
    app::OpenVault *vault = &openVault;
    CloudSubmit submit = [context, vault, group](CloudChoices &typed) {
        return changeSubmit(context, *vault, group, typed);
    };
    const bool shared = group->vaultId.has_value();
    const QString language = openVault.language();
    co_await dialog(contextWidget, *provider, choices, false, shared, language, submit);
}

QCoro::Task<void> refreshCloudGroup(QWidget *contextWidget, app::OpenVault &openVault,
                                    std::shared_ptr<vault::HostGroup> group)
{
    const CloudProvider *provider = group && group->cloud ? cloudProvider(group->cloud->provider) : nullptr;
    if (!provider) co_return;
    QPointer<QWidget> context(contextWidget);
    const app::Guarded<app::OpenVault> guard(openVault);
    const QString language = openVault.language();
    const CloudTexts texts(language);
    QString message;
    try {
        CloudAskDrastic ask = askerFor(context, *provider, language);
        const CloudUpdate update = co_await CloudRefresh::instance().refresh(openVault.data(), group, ask);
        message = texts.updateText(update);
    } catch (const std::exception &e) {
        message = texts.errorText(&e, *provider);
    }
    if (context && guard) cloudSeams().toast(context, message);
}

void refreshCloudAccounts(app::OpenVault &openVault)
{
    // Not awaited: the pass runs beside the page; a failure other than a provider's ends it.
    [](app::OpenVault *vault) -> QCoro::Task<void> {
        const app::Guarded<app::OpenVault> guard(*vault);
        try {
            co_await CloudRefresh::instance().refreshDue(vault->data());
        } catch (const std::exception &) {
            // The pass is background work: nothing to show, and later pages try again.
        }
    }(&openVault);
}

} // namespace cloud
