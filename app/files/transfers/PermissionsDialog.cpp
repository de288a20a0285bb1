#include "app/files/transfers/PermissionsDialog.h"

#include "app/files/transfers/ViewParts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "l10n/TransferTexts.h"
#include "l10n/gen/Texts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace transfers {

namespace {

using files::PermWhat;
using files::PermWho;

constexpr PermWho whos[] = {PermWho::owner, PermWho::group, PermWho::others};
constexpr PermWhat whats[] = {PermWhat::read, PermWhat::write, PermWhat::execute};

QString whoName(PermWho who)
{
    static const char *names[] = {"owner", "group", "others"};
    return QLatin1String(names[int(who)]);
}
QString whatName(PermWhat what)
{
    static const char *names[] = {"read", "write", "execute"};
    return QLatin1String(names[int(what)]);
}

// A box whose undecided state shows filled with a dash, as plain as a ticked box, so a mixed box
// never reads as an empty one.
class PermBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (checkState() != Qt::PartiallyChecked) return QCheckBox::paintEvent(event);
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.state &= ~QStyle::State_Off;
        option.state |= QStyle::State_On | QStyle::State_NoChange;
        painter.drawControl(QStyle::CE_CheckBox, option);
    }
};

// The framed grid of the nine boxes.
class BoxFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kit::T::line(), 1));
        painter.setBrush(kit::T::field());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

files::PermissionEdit editFor(const std::vector<wire::FileItem> &items)
{
    std::vector<uint32_t> modes;
    std::vector<std::optional<uint32_t>> uids, gids;
    for (const auto &item : items) {
        modes.push_back(item.mode);
        uids.push_back(item.uid);
        gids.push_back(item.gid);
    }
    return files::PermissionEdit(modes, std::move(uids), std::move(gids));
}

kit::KitLabel *smallLabel(const QString &text, kit::ColourRole colour)
{
    auto *label = new kit::KitLabel(text, kit::T::font(12, 500), std::move(colour));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PermissionsDialog::PermissionsDialog(std::vector<wire::FileItem> items, std::optional<uint64_t> connectionId,
                                     files::AccountNames names, const QString &language, files::PermissionCore core,
                                     QWidget *parent)
    : QWidget(parent), _items(std::move(items)), _connectionId(connectionId), _names(std::move(names)),
      _language(language), _core(std::move(core)), _edit(editFor(_items))
{
    setObjectName(QStringLiteral("permissions-dialog"));
    const l10n::PT pt(language);
    const files::TransferTexts own(language);
    QStringList itemNames;
    for (const auto &item : _items) itemNames << QString::fromStdString(item.name);
    _title = own.permissionsTitle(itemNames);
    _ownerAtStart = _names.user(_edit.commonUid());
    _groupAtStart = _names.group(_edit.commonGid());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    setFixedWidth(440);

    auto *frame = new BoxFrame;
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const QString heads[] = {pt.permRead(), pt.permWrite(), pt.permExecute()};
    for (int c = 0; c < 3; ++c) {
        auto *head = smallLabel(heads[c], &kit::T::textMuted);
        head->setAlignment(Qt::AlignCenter);
        grid->addWidget(head, 0, c + 1);
    }
    const QString rows[] = {pt.permOwner(), pt.permGroup(), pt.permOthers()};
    for (int r = 0; r < 3; ++r) {
        auto *name = new kit::KitLabel(rows[r], kit::T::font(13), &kit::T::text);
        grid->addWidget(name, r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            auto *box = new PermBox;
            box->setObjectName(QStringLiteral("perm-") + whoName(whos[r]) + QLatin1Char('-') + whatName(whats[c]));
            box->setAccessibleName(rows[r] + QLatin1Char(' ') + heads[c]);
            connect(box, &QCheckBox::clicked, this, [this, r, c] { toggled(whos[r], whats[c]); });
            grid->addWidget(box, r + 1, c + 1, Qt::AlignCenter);
            _boxes[size_t(3 * r + c)] = box;
        }
    }
    grid->setColumnStretch(0, 1);
    for (int c = 1; c <= 3; ++c) grid->setColumnMinimumWidth(c, 76);
    column->addWidget(frame);

    auto *numberRow = new QHBoxLayout;
    numberRow->setSpacing(16);
    kit::Field::Options octalOptions;
    octalOptions.label = pt.permNumber();
    octalOptions.monospace = true;
    octalOptions.value = _edit.octal().value_or(QString());
    octalOptions.hint = pt.permMixed();
    _octal = new kit::Field(octalOptions);
    _octal->setObjectName(QStringLiteral("perm-octal"));
    _octal->setFixedWidth(140);
    connect(_octal, &kit::Field::changed, this, &PermissionsDialog::octalTyped);
    numberRow->addWidget(_octal, 0, Qt::AlignBottom);
    _symbolic = new kit::KitLabel(QString(), kit::T::monoFont(13), &kit::T::textMuted);
    _symbolic->setTextFormat(Qt::PlainText);
    _symbolic->setObjectName(QStringLiteral("perm-symbolic"));
    // Level with the middle of the octal box, below its label.
    auto *symbolicColumn = new QVBoxLayout;
    symbolicColumn->setContentsMargins(0, 0, 0, kit::FocusGlow::room);
    symbolicColumn->addStretch(1);
    _symbolic->setFixedHeight(36);
    symbolicColumn->addWidget(_symbolic);
    numberRow->addLayout(symbolicColumn, 1);
    column->addLayout(numberRow);

    auto *names_ = new QHBoxLayout;
    names_->setSpacing(12);
    kit::Field::Options ownerOptions;
    ownerOptions.label = pt.permOwnerName();
    ownerOptions.hint = pt.permNameOrNumber();
    ownerOptions.value = _ownerAtStart;
    _owner = new kit::Field(ownerOptions);
    _owner->setObjectName(QStringLiteral("perm-owner"));
    kit::Field::Options groupOptions;
    groupOptions.label = pt.permGroupName();
    groupOptions.hint = pt.permNameOrNumber();
    groupOptions.value = _groupAtStart;
    _group = new kit::Field(groupOptions);
    _group->setObjectName(QStringLiteral("perm-group"));
    names_->addWidget(_owner, 1);
    names_->addWidget(_group, 1);
    column->addLayout(names_);

    auto *hint = new kit::KitLabel(pt.permOwnerHint(), kit::T::font(11.5), &kit::T::textMuted);
    hint->setWordWrap(true);
    column->addWidget(hint);
    _errorText = new kit::KitLabel(QString(), kit::T::font(12.5), &kit::T::danger);
    _errorText->setObjectName(QStringLiteral("perm-error"));
    _errorText->setWordWrap(true);
    _errorText->setTextFormat(Qt::PlainText);
    column->addWidget(_errorText);

    _cancel = new kit::FlatButton(own.t("cancel"), [this] {
        Q_EMIT finished(false);
        kit::closeDialogWith(this, false);
    });
    _cancel->setObjectName(QStringLiteral("perm-cancel"));
    _apply = new kit::PrimaryButton(pt.permApply(), [this] { apply(); });
    _apply->setObjectName(QStringLiteral("perm-apply"));
    refresh();
}

void PermissionsDialog::toggled(PermWho who, PermWhat what)
{
    if (_busy) return;
    _edit.toggle(who, what);
    // The field follows the boxes; that is no typed mode of its own.
    _settingOctal = true;
    _octal->setText(_edit.octal().value_or(QString()));
    _settingOctal = false;
    refresh();
}

void PermissionsDialog::octalTyped(const QString &text)
{
    // The field keeps what was typed; only a valid mode moves the boxes.
    if (!_settingOctal && _edit.setOctal(text)) refresh();
}

void PermissionsDialog::refresh()
{
    const l10n::PT pt(_language);
    for (const PermWho who : whos)
        for (const PermWhat what : whats) {
            QCheckBox *b = box(who, what);
            const files::Tick tick = _edit.tick(who, what);
            b->setTristate(tick == files::Tick::mixed);
            b->setCheckState(tick == files::Tick::on        ? Qt::Checked
                                 : tick == files::Tick::off ? Qt::Unchecked
                                                            : Qt::PartiallyChecked);
            b->setEnabled(!_busy);
        }
    const auto octal = _edit.octal();
    _octal->editor()->setPlaceholderText(octal ? QString() : pt.permMixed());
    if (octal) _symbolic->setText(files::PermissionEdit::symbolic(_edit.modeOf(_edit.modes.front())));
    else _symbolic->setText(pt.permMixedText());
    _symbolic->setFont(octal ? kit::T::monoFont(13) : kit::T::font(12));
    _errorText->setText(_error);
    _errorText->setVisible(!_error.isEmpty());
    _apply->setEnabled(!_busy);
    _cancel->setEnabled(!_busy);
    if (auto *l = layout()) l->activate();
    adjustSize();
}

QCoro::Task<void> PermissionsDialog::apply()
{
    if (_busy) co_return;
    const l10n::PT pt(_language);
    const QString owner = _owner->text().trimmed();
    const QString group = _group->text().trimmed();
    _edit.ownerText = owner == _ownerAtStart ? QString() : owner;
    _edit.groupText = group == _groupAtStart ? QString() : group;
    if (!_edit.ownerText.isEmpty() && !_names.userId(_edit.ownerText)) {
        _error = pt.unknownUser(_edit.ownerText);
        refresh();
        co_return;
    }
    if (!_edit.groupText.isEmpty() && !_names.groupId(_edit.groupText)) {
        _error = pt.unknownGroup(_edit.groupText);
        refresh();
        co_return;
    }
    _busy = true;
    _error.clear();
    refresh();
    QPointer<PermissionsDialog> self(this);
    const QStringList failures = co_await files::applyPermissionEdit(_connectionId, _items, _edit, _names, _core);
    if (!self) co_return;
    if (failures.isEmpty()) {
        Q_EMIT finished(true);
        kit::closeDialogWith(this, true);
        co_return;
    }
    _busy = false;
    _error = failures.mid(0, 3).join(QLatin1Char('\n'));
    refresh();
}

QCoro::Task<bool> showPermissionsDialog(QWidget *context, std::vector<wire::FileItem> items,
                                        std::optional<uint64_t> connectionId, files::AccountNames names,
                                        QString language, files::PermissionCore core)
{
    if (!context || items.empty()) co_return false;
    auto *content = new PermissionsDialog(std::move(items), connectionId, std::move(names), language, std::move(core));
    const QString title = QFontMetrics(kit::T::font(16, 600)).elidedText(content->title(), Qt::ElideRight, 440);
    auto *card = new kit::DialogCard(title, content, {content->cancelButton(), content->applyButton()});
    card->title()->setWordWrap(false);
    card->title()->setToolTip(content->title());
    const kit::ModalOptions options;
    const auto value = co_await openOwnDialog(context, card, options);
    co_return value && value->toBool();
}

} // namespace transfers
