#include "app/connections/connect/ProtocolPrompts.h"

#include "app/connections/connect/ConnectScreen.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/sessions/AskTexts.h"
#include "app/sessions/ConnectDialogs.h"
#include "data/ServerText.h"
#include "mobile/kit/PhoneDialogs.h"
#include "terminal/ConnectSteps.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace connections {

namespace {

// A question of two buttons that a click outside does not close; Escape refuses.
QCoro::Task<bool> askTwo(QWidget *context, QString title, QWidget *content, QString refuse, QString refuseKey,
                         QString accept, QString acceptKey, std::optional<QColor> acceptColour)
{
    if (!context) co_return false;
    auto *no = new kit::FlatButton(refuse, nullptr);
    no->setObjectName(refuseKey);
    auto *yes = new kit::PrimaryButton(accept, nullptr, acceptColour);
    yes->setObjectName(acceptKey);
    no->setOnPressed([no] { kit::closeDialogWith(no, false); });
    yes->setOnPressed([yes] { kit::closeDialogWith(yes, true); });
    auto *card = new kit::DialogCard(title, content, {no, yes});
    kit::ModalOptions options;
    options.dismissible = false;
    options.guard = false;
    options.onEscape = [card] { kit::closeDialogWith(card, false); };
    const auto answer = co_await kit::openDialog(context, card, options);
    co_return answer && answer->toBool();
}

QString clean(const QString &text) { return appdata::shownFromServer(text).simplified(); }

// The notice itself: a key icon and the text on a raised card.
class AgentNotice final : public QWidget {
public:
    AgentNotice(QWidget *window, const QString &text) : QWidget(window)
    {
        setObjectName(QStringLiteral("agent-notice"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        row->addWidget(new kit::AnyIcon(kit::QvGlyph::key, 16, &kit::T::amber), 0, Qt::AlignTop);
        _label = new kit::KitLabel(text, kit::T::font(13), [] { return kit::T::text(); });
        _label->setObjectName(QStringLiteral("agent-notice-text"));
        _label->setWordWrap(true);
        row->addWidget(_label, 1);
        setMaximumWidth(360);
        const int width = std::min(360, std::max(120, window->width() - 32));
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        setGeometry(window->width() - 16 - width, 62, width, height);
        raise();
        show();
    }
    QString text() const { return _label->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kit::T::lineStrong(), 1));
        p.setBrush(kit::T::raised());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    kit::KitLabel *_label;
};

QPointer<QWidget> &noticeNow()
{
    static QPointer<QWidget> notice;
    return notice;
}

} // namespace

QCoro::Task<bool> askAgentUse(QWidget *context, QString language, QString detail, QString keyName, QString server)
{
    const app::AskTexts t(language);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        kit::dialogMessage(t.t(QStringLiteral("agentText"),
                               {{QStringLiteral("server"), clean(server)}, {QStringLiteral("key"), clean(keyName)}}),
                           440));
    const QString shownDetail = appdata::shownFromServer(detail).trimmed();
    if (!shownDetail.isEmpty()) {
        auto *code = new kit::KitLabel(shownDetail, kit::T::monoFont(12), [] { return kit::T::textMuted(); });
        code->setObjectName(QStringLiteral("agent-detail"));
        code->setWordWrap(true);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        code->setFixedWidth(440);
        column->addWidget(code);
    }
    const auto agentTitle = t.t(QStringLiteral("agentTitle"));
    const auto agentDenyText = t.t(QStringLiteral("agentDeny"));
    const auto agentDeny = QStringLiteral("agent-deny");
    const auto agentAllowText = t.t(QStringLiteral("agentAllow"));
    const auto agentAllow = QStringLiteral("agent-allow");
    co_return co_await askTwo(context, agentTitle, content, agentDenyText, agentDeny, agentAllowText, agentAllow,
                              std::nullopt);
}

QCoro::Task<bool> askTelnetWarning(QWidget *context, QString language, QString name)
{
    const app::AskTexts t(language);
    auto *message = kit::dialogMessage(t.t(QStringLiteral("telnetText"), {{QStringLiteral("name"), name}}), 460);
    const auto telnetTitle = t.t(QStringLiteral("telnetTitle"));
    const auto cancelText = t.t(QStringLiteral("cancel"));
    const auto telnetCancel = QStringLiteral("telnet-cancel");
    const auto connectText = t.t(QStringLiteral("telnetConnect"));
    const auto telnetAccept = QStringLiteral("telnet-accept");
    co_return co_await askTwo(context, telnetTitle, message, cancelText, telnetCancel, connectText, telnetAccept,
                              kit::T::danger());
}

void showAgentNotice(QWidget *context, const QString &text)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window) return;
    if (noticeNow()) {
        noticeNow()->hide();
        noticeNow()->deleteLater();
    }
    auto *notice = new AgentNotice(window, appdata::shownFromServer(text));
    noticeNow() = notice;
    QPointer<QWidget> mine(notice);
    QTimer::singleShot(agentNoticeMs, notice, [mine] {
        if (mine && noticeNow() == mine) {
            mine->deleteLater();
            noticeNow() = nullptr;
        }
    });
}

QWidget *currentAgentNotice() { return noticeNow(); }

// --- PromptAsker ---

PromptAsker::PromptAsker(std::function<QWidget *()> window, std::function<QString()> language, bool phone)
    : _window(std::move(window)), _language(std::move(language)),
      _dialogs(std::make_shared<app::DialogAsker>(
          _window,
          [lang = _language] {
              const QString shown = lang ? lang() : QStringLiteral("en");
              if (helpOpener()) helpOpener()(QUrl(terminal::connect_steps::serverKeyHelpUrl(shown)));
          },
          _language)),
      _phone(phone)
{ }

bool PromptAsker::canAsk() const { return _window && _window(); }

QCoro::Task<bool> PromptAsker::askHostKey(terminal::HostKeyQuestion question, bool changed)
{
    return _dialogs->askHostKey(std::move(question), changed);
}

QCoro::Task<bool> PromptAsker::askChangedHostKey(terminal::HostKeyQuestion question, vault::KnownHost saved)
{
    return _dialogs->askChangedHostKey(std::move(question), std::move(saved));
}

QCoro::Task<std::optional<QStringList>> PromptAsker::askPrompts(terminal::PromptQuestion question)
{
    return _dialogs->askPrompts(std::move(question));
}

QCoro::Task<std::optional<app::ConnectAsker::KeptAnswers>>
PromptAsker::askPasswordToKeep(terminal::PromptQuestion question, QString note)
{
    return _dialogs->askPasswordToKeep(std::move(question), std::move(note));
}

QCoro::Task<bool> PromptAsker::askBeforeInput(QString title, QString text, QStringList lines, QString confirm)
{
    if (!_phone) {
        auto asking = _dialogs->askBeforeInput(std::move(title), std::move(text), std::move(lines), std::move(confirm));
        co_return co_await std::move(asking);
    }
    if (!canAsk()) co_return false;
    QWidget *context = _window();
    const QString shown = appdata::shownFromServer(text);
    auto asking = mobile::PhoneDialogs::askBeforeInput(context, title, shown, lines, confirm);
    co_return co_await std::move(asking);
}

QCoro::Task<bool> PromptAsker::askTelnet(QString hostTitle)
{
    if (!canAsk()) co_return false;
    co_return co_await askTelnetWarning(_window(), _language(), hostTitle);
}

QCoro::Task<bool> PromptAsker::askRestoreTabs(QStringList names) { return _dialogs->askRestoreTabs(std::move(names)); }

QCoro::Task<bool> PromptAsker::askAgentUse(QString detail, QString keyLabel, QString requester)
{
    if (!canAsk()) co_return false;
    co_return co_await connections::askAgentUse(_window(), _language(), detail, keyLabel, requester);
}

void PromptAsker::showAgentNotice(QString text)
{
    if (canAsk()) connections::showAgentNotice(_window(), text);
}

} // namespace connections
