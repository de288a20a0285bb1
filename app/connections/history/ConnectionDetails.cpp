#include "app/connections/history/ConnectionDetails.h"

#include "app/connections/service/HistoryTexts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionQueries.h"
#include "app/sessions/Tabs.h"
#include "data/ServerText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "terminal/session/TerminalSession.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace connhistory {

namespace {

// Text the server chose (its version banner, the method it agreed to) reaches the eye without
// controls or bidi overrides.
QString fromServer(const std::optional<std::string> &text)
{
    if (!text) return {};
    return appdata::shownFromServer(QString::fromStdString(*text)).simplified();
}

} // namespace

std::function<std::optional<wire::ConnectionDetails>(uint64_t)> &connectionDetailsSeam()
{
    static std::function<std::optional<wire::ConnectionDetails>(uint64_t)> seam = [](uint64_t id) {
        return app::SessionQueries::connectionDetails(id);
    };
    return seam;
}

std::vector<DetailLine> connectionDetailLines(app::OpenVault &controller, const app::TerminalPane &pane)
{
    const HistoryTexts texts(controller.language());
    std::vector<DetailLine> lines;
    const auto &host = pane.host();
    if (host)
        lines.push_back({texts.t("detailServer"),
                         host->title(controller.language()) + QStringLiteral("  ") + host->address + QLatin1Char(':') +
                             QString::number(controller.data().effectivePort(*host))});
    std::optional<wire::ConnectionDetails> details;
    try {
        details = connectionDetailsSeam()(pane.session().id());
    } catch (const std::exception &) {
        details.reset();
    }
    if (!details) {
        lines.push_back({texts.t("kexLabel"), texts.t("detailNoConnection")});
    } else {
        const QString kex = fromServer(details->kex);
        lines.push_back({texts.t("kexLabel"), kex.isEmpty() ? QStringLiteral("-") : kex, true});
        lines.push_back(
            {texts.t("detailQuantum"), texts.t(details->postQuantum ? "detailQuantumYes" : "detailQuantumNo")});
        const QString software = fromServer(details->serverSoftware);
        if (!software.isEmpty()) lines.push_back({texts.t("detailSoftware"), software, true});
    }
    if (host && host->isSsh()) lines.push_back({texts.t("termType"), controller.data().effectiveTermType(*host)});
    return lines;
}

QCoro::Task<void> showConnectionDetails(QWidget *context, app::OpenVault &controller, const app::TerminalPane &pane)
{
    const HistoryTexts texts(controller.language());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("connection-details"));
    content->setFixedWidth(460);
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 150);
    int row = 0;
    for (const DetailLine &line : connectionDetailLines(controller, pane)) {
        auto *label = new QLabel(line.label);
        label->setFont(kit::T::font(13));
        kit::followTokens(label, {{QPalette::WindowText, &kit::T::textMuted}});
        label->setFixedWidth(150);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *value = new QLabel(line.value);
        value->setTextFormat(Qt::PlainText);
        value->setFont(line.code ? kit::T::monoFont(13) : kit::T::font(13));
        kit::followTokens(value, {{QPalette::WindowText, &kit::T::text}});
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    auto *close = new kit::PrimaryButton(texts.t("close"), nullptr);
    close->setObjectName(QStringLiteral("connection-details-close"));
    close->setOnPressed([close] {
        for (QWidget *w = close; w; w = w->parentWidget())
            if (auto *layer = qobject_cast<kit::ModalLayer *>(w))
                for (const auto &route : kit::ModalHost::of(layer)->routes())
                    if (route && route->layer() == layer) return route->dismiss();
    });
    auto *card = new kit::DialogCard(texts.t("detailTitle"), content, {close});
    const kit::ModalOptions options;
    co_await kit::openDialog(context, card, options);
}

QCoro::Task<void> showPhoneConnectionDetails(QWidget *context, app::OpenVault &controller,
                                             const app::TerminalPane &pane)
{
    using mobile::Ws;
    const HistoryTexts texts(controller.language());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // One paragraph a line: the label on its own line, then the value.
    for (const DetailLine &line : connectionDetailLines(controller, pane)) {
        auto *paragraph = new QVBoxLayout;
        paragraph->setSpacing(2);
        paragraph->addWidget(new mobile::TextBlock(line.label, Ws::footnote.sized(12), Ws::label, 2, 600));
        paragraph->addWidget(new mobile::TextBlock(
            line.value, line.code ? Ws::footnote.sized(13).monospace() : Ws::footnote.sized(13), Ws::label, 6));
        column->addLayout(paragraph);
    }
    auto *alert = new mobile::AlertBox(
        texts.t("detailTitle"), content,
        {mobile::AlertAction::closingWith(texts.t("done"), {}, QStringLiteral("connection-details-close"), true)});
    alert->setObjectName(QStringLiteral("connection-details"));
    // A tap beside the alert closes it too.
    co_await mobile::PhoneDialogs::openAlert(context, alert, true);
}

} // namespace connhistory
