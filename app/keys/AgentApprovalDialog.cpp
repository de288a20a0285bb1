#include "app/keys/AgentApprovalDialog.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "data/keys/AgentTexts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace keys {

namespace {

using kit::T;

constexpr int kWidth = 500;
constexpr char32_t kFingerprintIcon = 0xe90d;

kit::KitLabel *label(const QString &text, QFont font, kit::ColourRole colour, bool selectable = false)
{
    auto *l = new kit::KitLabel(text, font, colour);
    l->setWordWrap(true);
    if (selectable) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Long values without blanks (paths, fingerprints) may break after any character on a narrow
// screen; the break marks are zero-width spaces.
QString breakable(const QString &text)
{
    QString out;
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run >= 12 || c == QLatin1Char('/')) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

// The framed box of labelled detail lines: the label in a 96 px column beside its value, or
// above it where the dialog is narrow.
class DetailBox final : public QWidget {
public:
    explicit DetailBox(int width, QWidget *parent = nullptr) : QWidget(parent), _width(width)
    {
        _grid = new QGridLayout(this);
        _grid->setContentsMargins(12, 10, 12, 10);
        _grid->setHorizontalSpacing(8);
        _grid->setVerticalSpacing(6);
        _grid->setColumnMinimumWidth(0, 96);
        _grid->setColumnStretch(1, 1);
    }
    bool narrow() const { return _width < 400; }
    void add(const QString &name, const QString &value, bool mono, const QString &id)
    {
        const int row = _grid->rowCount();
        auto *title = label(name, T::font(12), kit::ColourRole(&T::textMuted));
        auto *shown = label(narrow() ? breakable(value) : value, mono ? T::monoFont(12) : T::font(12),
                            kit::ColourRole(&T::text), true);
        shown->setLineHeight(1.35);
        shown->setObjectName(id);
        // Wrapped lines get their height: the layout of a fixed-size dialog asks no label for it.
        const int valueWidth = narrow() ? _width - 24 : _width - 24 - 96 - 8;
        shown->setFixedWidth(valueWidth);
        shown->setMinimumHeight(shown->heightForWidth(valueWidth));
        if (narrow()) {
            _grid->addWidget(title, row, 0, 1, 2);
            _grid->addWidget(shown, row + 1, 0, 1, 2);
        } else {
            _grid->addWidget(title, row, 0, Qt::AlignTop);
            _grid->addWidget(shown, row, 1);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::line(), 1));
        p.setBrush(T::field());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    QGridLayout *_grid;
    int _width;
};

} // namespace

QString AgentApprovalDialog::policyLine(const app::AgentApproval &a, const QString &language)
{
    const AgentTexts texts(language);
    QString suffix;
    if (a.scope == QLatin1String("login")) suffix = QStringLiteral(" ") + texts.t("askScopeLogin");
    else if (a.scope == QLatin1String("signature")) suffix = QStringLiteral(" ") + texts.t("askScopeSignature");
    if (a.locked) return texts.t("askLocked");
    if (a.policy == QLatin1String("remember"))
        return texts.t("askPolicyRemember",
                       {{QStringLiteral("app"), a.app}, {QStringLiteral("minutes"), QString::number(a.minutes)}}) +
            suffix;
    if (a.policy == QLatin1String("always"))
        return texts.t("askPolicyAlways", {{QStringLiteral("app"), a.app}}) + suffix;
    if (a.interactive) return texts.t("askPolicyAsk") + QStringLiteral(" ") + texts.t("askInteractive");
    return texts.t("askPolicyAsk");
}

AgentApprovalDialog::AgentApprovalDialog(const app::AgentApproval &a, bool touch,
                                         std::function<QCoro::Task<bool>()> onAllow, const QString &language, int width,
                                         QWidget *parent)
    : QWidget(parent), _onAllow(std::move(onAllow))
{
    const AgentTexts texts(language);
    setObjectName(QStringLiteral("ssh-agent-approval"));
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new kit::AnyIcon(kit::QvGlyph::key, 20, kit::ColourRole(&T::amber)), 0, Qt::AlignTop);
    auto *title = label(texts.t("askTitle", {{QStringLiteral("app"), a.app}}), T::font(16, 600),
                        kit::ColourRole(&T::text));
    title->setObjectName(QStringLiteral("ssh-agent-ask-title"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto *what = label(texts.t("askWhat", {{QStringLiteral("purpose"), a.purpose}, {QStringLiteral("key"), a.key}}),
                       T::font(13), kit::ColourRole(&T::text));
    what->setObjectName(QStringLiteral("ssh-agent-ask-what"));
    column->addWidget(what);

    auto *details = new DetailBox(width);
    details->add(texts.t("askProcess"), a.process, true, QStringLiteral("ssh-agent-ask-process"));
    details->add(texts.t("askChain"), a.chain, false, QStringLiteral("ssh-agent-ask-chain"));
    details->add(texts.t("askSigned"), a.signer, false, QStringLiteral("ssh-agent-ask-signer"));
    details->add(texts.t("askKey"), a.key + QStringLiteral("\n") + a.fingerprint, false,
                 QStringLiteral("ssh-agent-ask-key"));
    column->addWidget(details);

    auto *policy = label(policyLine(a, language), T::font(12), kit::ColourRole(&T::textMuted));
    policy->setObjectName(QStringLiteral("ssh-agent-ask-policy"));
    column->addWidget(policy);
    auto *timeout = label(texts.t("askTimeout"), T::font(12), kit::ColourRole(&T::textFaint));
    column->addWidget(timeout);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *deny = new kit::FlatButton(texts.t("askDeny"), nullptr);
    deny->setObjectName(QStringLiteral("ssh-agent-deny"));
    deny->setOnPressed([this] { kit::closeDialogWith(this, false); });
    _allow = new kit::PrimaryButton(touch ? texts.t("askAllowTouch") : texts.t("askAllow"), nullptr);
    _allow->setObjectName(QStringLiteral("ssh-agent-allow"));
    if (touch) _allow->setLabel(texts.t("askAllowTouch"), kit::AnyIcon::Source(kFingerprintIcon));
    _allow->setOnPressed([this] { allow(); });
    actions->addWidget(deny);
    actions->addWidget(_allow);
    column->addLayout(actions);

    // A click or key meant for the window behind, arriving as the dialog opens, cannot allow.
    _arm = new kit::ArmWhenSeen(this);
    connect(_arm, &kit::ArmWhenSeen::armedChanged, this, [this] { refresh(); });
    refresh();
}

void AgentApprovalDialog::refresh() { _allow->setEnabled(_arm->armed() && !_busy); }

QCoro::Task<void> AgentApprovalDialog::allow()
{
    if (!_arm->armed() || _busy) co_return;
    QPointer<AgentApprovalDialog> self(this);
    _busy = true;
    refresh();
    bool confirmed = false;
    try {
        if (_onAllow) confirmed = co_await _onAllow();
    } catch (...) {
        confirmed = false;
    }
    if (!self) co_return;
    if (confirmed) {
        kit::closeDialogWith(this, true);
        co_return;
    }
    _busy = false;
    refresh();
}

QCoro::Task<std::optional<bool>> askApproval(QWidget *window, uint64_t requestId, app::AgentApproval approval,
                                             bool touch, std::function<QCoro::Task<bool>()> onAllow,
                                             std::function<void(std::function<void()>)> closer, QString language)
{
    // 500 px, or what the modal layer leaves (40 px a side) less the card's own sides on a phone.
    const int width = window ? std::min(kWidth, std::max(200, window->width() - 80 - 48)) : kWidth;
    auto *dialog = new AgentApprovalDialog(approval, touch, std::move(onAllow), language, width);
    auto *card = new kit::DialogCard(QString(), dialog, {});
    card->setObjectName(QStringLiteral("ssh-agent-ask-") + QString::number(requestId));
    card->title()->hide(); // the dialog's own title row carries the key icon
    kit::ModalOptions options;
    options.dismissible = false;
    options.guard = false;
    options.onEscape = [] {};
    QPointer<kit::ModalRoute> route = kit::pushModal(window, card, options);
    if (closer)
        closer([route] {
            if (route) route->dismiss();
        });
    const std::optional<QVariant> answer = co_await kit::ModalRoute::result(route);
    if (!answer) co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<void> tellRulesTampered(QWidget *window, QString language)
{
    const AgentTexts texts(language);
    auto *ok = new kit::PrimaryButton(texts.t("rulesTamperedOk"), nullptr);
    ok->setObjectName(QStringLiteral("ssh-agent-rules-tampered-ok"));
    ok->setOnPressed([ok] { kit::closeDialogWith(ok, true); });
    auto *card = new kit::DialogCard(texts.t("rulesTamperedTitle"), kit::dialogMessage(texts.t("rulesTampered"), 440),
                                     {ok});
    card->setObjectName(QStringLiteral("ssh-agent-rules-tampered"));
    kit::ModalOptions options;
    options.dismissible = false;
    options.guard = false; // shown even while an approval waits in the same window
    auto showing = kit::openDialog(window, card, options);
    co_await std::move(showing);
}

} // namespace keys
