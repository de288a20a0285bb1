#include "app/vaults/VaultNotices.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vaults {

namespace {

using kit::T;

constexpr char32_t errorGlyph = 0xe001;   // Material Icons "error_outline"… "error"
constexpr char32_t warningGlyph = 0xe002; // "warning"
constexpr char32_t healingGlyph = 0xe3f3; // "healing"
constexpr char32_t shieldGlyph = 0xe9e0;  // "verified_user"
constexpr char32_t closeGlyph = 0xe5cd;   // "close"

// The band of one notice: a warm tint with a line under it.
class NoticeBand final : public QWidget {
public:
    explicit NoticeBand(QWidget *parent = nullptr) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), T::amberWash());
        p.fillRect(QRect(0, height() - 1, width(), 1), T::line());
    }
};

QLabel *text(const QString &content, bool strong, kit::ColourRole colour, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(T::font(12.5, strong ? 600 : 400));
    kit::followTokens(label, {{QPalette::WindowText, std::move(colour)}});
    return label;
}

} // namespace

VaultNotices::VaultNotices(app::OpenVault &vault, QWidget *child, bool phone, Open open, QWidget *parent, Shows shows)
    : QWidget(parent), _vault(vault), _child(child), _phone(phone), _open(std::move(open)), _shows(shows)
{
    setObjectName(QStringLiteral("vault-notices"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _bars = new QVBoxLayout;
    _bars->setSpacing(0);
    column->addLayout(_bars);
    column->addWidget(child, 1);
    vault::AppData &data = _vault.data();
    connect(&data, &vault::AppData::refusedChanged, this, &VaultNotices::rebuild);
    connect(&data, &vault::AppData::writeProblemChanged, this, &VaultNotices::rebuild);
    rebuild();
}

QCoro::Task<void> VaultNotices::takeRecovery()
{
    QPointer<VaultNotices> self(this);
    const std::optional<RecoveryReport> report = co_await takeLocalRecovery();
    if (self) self->showRecovery(report);
}

void VaultNotices::showRecovery(std::optional<RecoveryReport> report)
{
    _recovery = report;
    rebuild();
}

QWidget *VaultNotices::bar(const QString &key, const QString &title, const QString &body, std::vector<QWidget *> lines,
                           std::vector<QWidget *> actions, std::function<void()> close)
{
    const VaultViewTexts texts(_vault.language());
    auto *band = new NoticeBand;
    band->setObjectName(key);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(10);
    const bool repaired = key == QLatin1String("vault-repaired");
    const kit::AnyIcon::Source glyph = _phone ? (repaired ? shieldGlyph : warningGlyph)
                                              : (repaired ? healingGlyph : errorGlyph);
    auto *icon = new kit::AnyIcon(glyph, 18, _phone ? kit::ColourRole(&T::warning) : kit::ColourRole(&T::text));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    if (_phone) {
        column->addWidget(text(title, true, &T::text, band));
        column->addWidget(text(body, false, &T::textMuted, band));
    } else {
        column->addWidget(text(repaired ? body : title + QStringLiteral(". ") + body, true, &T::text, band));
    }
    for (QWidget *line : lines) column->addWidget(line);
    if (!actions.empty()) {
        auto *buttons = new QHBoxLayout;
        for (QWidget *action : actions) buttons->addWidget(action);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    row->addLayout(column, 1);
    if (close) {
        auto *closer = new kit::FlatButton(QString(), std::move(close),
                                           kit::FlatButton::Options{.icon = kit::AnyIcon::Source(closeGlyph)}, band);
        closer->setObjectName(key == QLatin1String("vault-repaired") ? QStringLiteral("vault-repaired-close")
                                                                     : QStringLiteral("refused-close"));
        closer->setToolTip(texts.t("close"));
        closer->setAccessibleName(texts.t("close"));
        row->addWidget(closer, 0, Qt::AlignTop);
    }
    return band;
}

void VaultNotices::rebuild()
{
    while (QLayoutItem *item = _bars->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const VaultViewTexts texts(_vault.language());
    vault::AppData &data = _vault.data();
    const bool first = _shows != Shows::refused;
    if (_recovery && first) {
        const QString body = texts.t(_recovery->nothingLost ? "repairedNothingLost" : "repairedSomeLost");
        _bars->addWidget(bar(QStringLiteral("vault-repaired"), texts.t("vaultRepaired"), body, {}, {}, [this] {
            _recovery.reset();
            QMetaObject::invokeMethod(this, &VaultNotices::rebuild, Qt::QueuedConnection);
        }));
    }
    if (data.writeProblem() && first) {
        QPointer<vault::AppData> model(&data);
        auto *retry = new kit::FlatButton(texts.t("tryAgain"), [model] {
            if (model) model->flush();
        });
        retry->setObjectName(QStringLiteral("save-problem-retry"));
        _bars->addWidget(bar(QStringLiteral("save-problem"), texts.t("changesNotSaved"), texts.t("changesNotSavedText"),
                             {}, {retry}, {}));
    }
    const std::vector<vault::RefusedItem> &refused = data.refused();
    if (_shows != Shows::repairedAndSaving && _dismissal.shows(refused)) {
        std::vector<RefusedLine> lines;
        for (const vault::RefusedItem &item : refused) lines.push_back(refusedLine(texts, data, item));
        std::vector<QWidget *> rows;
        for (const RefusedLine &line : shownRefusedLines(lines)) {
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("refused-") + line.item.key);
            auto *inside = new QHBoxLayout(row);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->setSpacing(8);
            auto *label = text(line.label() + (_phone ? QString() : QStringLiteral(": ")), true, &T::text, row);
            label->setWordWrap(false);
            auto *reason = text(line.reason, false, _phone ? kit::ColourRole(&T::textMuted) : kit::ColourRole(&T::text),
                                row);
            if (_phone) {
                auto *stack = new QVBoxLayout;
                stack->setSpacing(2);
                stack->addWidget(label);
                stack->addWidget(reason);
                inside->addLayout(stack, 1);
            } else {
                inside->addWidget(label);
                inside->addWidget(reason, 1);
            }
            const bool openable = line.target.found() &&
                (!_phone || line.inTrash || (!line.target.knownHost && !line.target.workgroup));
            if (openable && _open) {
                auto *open = new kit::FlatButton(texts.t("open"), [this, line] { _open(this, line); });
                open->setObjectName(QStringLiteral("refused-open-") + line.item.key);
                inside->addWidget(open, 0, Qt::AlignTop);
            }
            rows.push_back(row);
        }
        if (const auto more = moreRefusedText(texts, lines.size())) {
            auto *moreLine = text(*more, false, &T::textMuted, nullptr);
            moreLine->setObjectName(QStringLiteral("refused-more"));
            rows.push_back(moreLine);
        }
        _bars->addWidget(bar(QStringLiteral("refused-notice"), texts.t("notSaved"), texts.t("notSavedText"),
                             std::move(rows), {}, [this] {
                                 _dismissal.dismiss(_vault.data().refused());
                                 QMetaObject::invokeMethod(this, &VaultNotices::rebuild, Qt::QueuedConnection);
                             }));
    }
}

} // namespace vaults
