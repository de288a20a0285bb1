#include "mobile/files/sheets/PermissionsSheet.h"

#include "l10n/gen/Texts.h"
#include "mobile/files/sheets/SheetsTexts.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/SheetHolds.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace mobile::files {

using ::files::PermWhat;
using ::files::PermWho;
using ::files::Tick;

namespace {

const char *whoName(PermWho who)
{
    switch (who) {
    case PermWho::owner:
        return "owner";
    case PermWho::group:
        return "group";
    case PermWho::others:
        break;
    }
    return "others";
}

const char *whatName(PermWhat what)
{
    switch (what) {
    case PermWhat::read:
        return "read";
    case PermWhat::write:
        return "write";
    case PermWhat::execute:
        break;
    }
    return "execute";
}

// One permission box as a row: its label, "Mixed" at the end for a mixed box, a check mark at the
// very end for a box that is on.
class BoxRow final : public PhonePress {
public:
    BoxRow(const QString &label, const QString &mixedText, std::function<Tick()> tick, std::function<void()> onTap,
           const QString &key)
        : PhonePress(key), _label(label), _mixed(mixedText), _tick(std::move(tick))
    {
        setMinimumHeight(44);
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    }
    QSize sizeHint() const override { return {358, 44}; }

protected:
    void paintContent(QPainter &p) override
    {
        const QRectF box = QRectF(rect()).adjusted(16, 0, -14, 0);
        p.setFont(Ws::body.font());
        p.setPen(isEnabled() ? Ws::label.resolve(this) : Ws::tertiary.resolve(this));
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, _label);
        const Tick tick = _tick();
        if (tick == Tick::mixed) {
            p.setPen(Ws::secondary.resolve(this));
            p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, _mixed);
        } else if (tick == Tick::on) {
            phoneicon::paint(p, phoneicon::check, QRectF(box.right() - 22, box.center().y() - 11, 22, 22), 22,
                             Ws::accent.resolve(this));
        }
    }

private:
    QString _label;
    QString _mixed;
    std::function<Tick()> _tick;
};

std::vector<uint32_t> modesOf(const std::vector<wire::FileItem> &items)
{
    std::vector<uint32_t> out;
    for (const auto &item : items) out.push_back(item.mode);
    return out;
}

template<class F> std::vector<std::optional<uint32_t>> idsOf(const std::vector<wire::FileItem> &items, F field)
{
    std::vector<std::optional<uint32_t>> out;
    for (const auto &item : items) out.push_back(field(item));
    return out;
}

} // namespace

PermissionsSheet::PermissionsSheet(std::optional<uint64_t> connectionId, std::vector<wire::FileItem> items,
                                   ::files::AccountNames names, QString language, ::files::PermissionCore core,
                                   Close close, QWidget *parent)
    : QWidget(parent), _connectionId(connectionId), _items(std::move(items)), _names(std::move(names)),
      _language(std::move(language)), _core(std::move(core)), _close(std::move(close)),
      _edit(modesOf(_items), idsOf(_items, [](const wire::FileItem &i) { return i.uid; }),
            idsOf(_items, [](const wire::FileItem &i) { return i.gid; }))
{
    const l10n::PT pt(_language);
    _owner = _names.user(_edit.commonUid());
    _group = _names.group(_edit.commonGid());
    _ownerAtStart = _owner;
    _groupAtStart = _group;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _bar = makeBar();
    column->addWidget(_bar);

    std::vector<QWidget *> parts;
    FieldRow::Options number;
    number.placeholder = pt.permMixed();
    number.keyboard = FieldRow::Keyboard::number;
    number.monospace = true;
    number.key = QStringLiteral("perm-octal");
    QPointer<PermissionsSheet> self(this);
    _number = new FieldRow(
        pt.permNumber(), _edit.octal().value_or(QString()),
        [self](const QString &text) {
            if (self) self->numberTyped(text);
        },
        number);
    Section::Options first;
    first.footer = QStringLiteral(" ");
    auto *numberSection = new Section({_number}, first);
    _numberFooter = qobject_cast<TextBlock *>(numberSection->footer());
    parts.push_back(numberSection);

    const std::pair<PermWho, QString> whos[] = {
        {PermWho::owner, pt.permOwner()}, {PermWho::group, pt.permGroup()}, {PermWho::others, pt.permOthers()}};
    const std::pair<PermWhat, QString> whats[] = {
        {PermWhat::read, pt.permRead()}, {PermWhat::write, pt.permWrite()}, {PermWhat::execute, pt.permExecute()}};
    for (const auto &[who, header] : whos) {
        std::vector<QWidget *> rows;
        for (const auto &[what, label] : whats) {
            auto *row = new BoxRow(
                label, pt.permMixed(), [this, who = who, what = what] { return _edit.tick(who, what); },
                [self, who = who, what = what] {
                    if (self) self->toggle(who, what);
                },
                QStringLiteral("perm-%1-%2").arg(QLatin1String(whoName(who)), QLatin1String(whatName(what))));
            rows.push_back(row);
            _boxes.push_back(row);
        }
        Section::Options options;
        options.header = header;
        parts.push_back(new Section(rows, options));
    }

    FieldRow::Options owner;
    owner.placeholder = pt.permNameOrNumber();
    owner.key = QStringLiteral("perm-owner");
    FieldRow::Options group = owner;
    group.key = QStringLiteral("perm-group");
    Section::Options accounts;
    accounts.footer = pt.permOwnerHint();
    parts.push_back(new Section({new FieldRow(
                                     pt.permOwnerName(), _owner,
                                     [self](const QString &text) {
                                         if (self) self->_owner = text;
                                     },
                                     owner),
                                 new FieldRow(
                                     pt.permGroupName(), _group,
                                     [self](const QString &text) {
                                         if (self) self->_group = text;
                                     },
                                     group)},
                                accounts));

    auto *foot = new QWidget;
    auto *footColumn = new QVBoxLayout(foot);
    footColumn->setContentsMargins(32, 12, 32, 0);
    _errorText = new TextBlock(QString(), Ws::footnote.sized(14), Ws::danger, 3);
    _errorText->setObjectName(QStringLiteral("perm-error"));
    footColumn->addWidget(_errorText);
    _spinner = new Spinner;
    footColumn->addWidget(_spinner, 0, Qt::AlignHCenter);
    parts.push_back(foot);
    column->addWidget(new SheetList(parts, 24), 1);

    _hold = new SheetHold(this);
    redraw();
}

QWidget *PermissionsSheet::makeBar()
{
    const SheetsTexts t(_language);
    const l10n::PT pt(_language);
    QString title = _items.size() == 1 ? QString::fromStdString(_items.front().name)
                                       : t.t("permissionsFor", {{QStringLiteral("n"), QString::number(_items.size())}});
    SheetBar::Options options;
    QPointer<PermissionsSheet> self(this);
    if (!_busy) {
        options.onCancel = [self] {
            if (self) self->cancel();
        };
        options.cancelLabel = t.t("cancel");
        options.onDone = [self] {
            if (self) self->apply();
        };
    }
    options.doneLabel = pt.permApply();
    options.doneKey = QStringLiteral("perm-apply");
    return new SheetBar(title, options);
}

void PermissionsSheet::toggle(PermWho who, PermWhat what)
{
    if (_busy) return;
    Haptic::select();
    _edit.toggle(who, what);
    redraw();
}

void PermissionsSheet::numberTyped(const QString &text)
{
    if (_edit.setOctal(text)) redraw();
}

void PermissionsSheet::redraw()
{
    const l10n::PT pt(_language);
    const auto octal = _edit.octal();
    _number->setValue(octal.value_or(QString()));
    _number->setEnabled(!_busy);
    if (_numberFooter) {
        // The symbolic form of the common mode; the special bits show only in the number.
        std::optional<uint32_t> common;
        for (uint32_t mode : _edit.modes) {
            const uint32_t result = _edit.modeOf(mode);
            if (common && *common != result) {
                common.reset();
                break;
            }
            common = result;
        }
        _numberFooter->setText(octal && common ? ::files::PermissionEdit::symbolic(*common) : pt.permMixedText());
    }
    for (QWidget *box : _boxes) {
        box->setEnabled(!_busy);
        box->update();
    }
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    _spinner->setVisible(_busy);
    _hold->set(_busy);
}

void PermissionsSheet::cancel()
{
    if (QWidget *focus = focusWidget()) focus->clearFocus();
    if (_close) _close(false);
}

QCoro::Task<void> PermissionsSheet::apply()
{
    if (_busy) co_return;
    const l10n::PT pt(_language);
    const QString owner = _owner.trimmed();
    const QString group = _group.trimmed();
    _edit.ownerText = owner == _ownerAtStart.trimmed() ? QString() : owner;
    _edit.groupText = group == _groupAtStart.trimmed() ? QString() : group;
    if (!_edit.ownerText.isEmpty() && !_names.userId(_edit.ownerText)) {
        _error = pt.unknownUser(_owner.trimmed());
        redraw();
        co_return;
    }
    if (!_edit.groupText.isEmpty() && !_names.groupId(_edit.groupText)) {
        _error = pt.unknownGroup(_group.trimmed());
        redraw();
        co_return;
    }
    _busy = true;
    _error.reset();
    auto *oldBar = _bar;
    _bar = makeBar();
    delete static_cast<QVBoxLayout *>(layout())->replaceWidget(oldBar, _bar);
    oldBar->deleteLater();
    redraw();

    QPointer<PermissionsSheet> self(this);
    const QStringList failures = co_await ::files::applyPermissionEdit(_connectionId, _items, _edit, _names, _core);
    if (!self) co_return;
    _busy = false;
    if (failures.isEmpty()) {
        Haptic::success();
        _hold->set(false);
        if (QWidget *focus = focusWidget()) focus->clearFocus();
        if (_close) _close(true);
        co_return;
    }
    Haptic::error();
    _error = failures.mid(0, 3).join(QLatin1Char('\n'));
    oldBar = _bar;
    _bar = makeBar();
    delete static_cast<QVBoxLayout *>(layout())->replaceWidget(oldBar, _bar);
    oldBar->deleteLater();
    redraw();
}

QCoro::Task<bool> openPermissionsSheet(QWidget *context, std::optional<uint64_t> connectionId,
                                       std::vector<wire::FileItem> items, QString language,
                                       ::files::PermissionCore core)
{
    QPointer<QWidget> screen(context);
    ::files::AccountNames names = co_await ::files::loadAccountNames(connectionId, core);
    if (!screen) co_return false;
    auto applied = std::make_shared<bool>(false);
    auto sheetRef = std::make_shared<QPointer<FittedSheet>>();
    auto *page = new PermissionsSheet(connectionId, std::move(items), std::move(names), language, std::move(core),
                                      [applied, sheetRef](bool done) {
                                          *applied = done;
                                          if (*sheetRef) (*sheetRef)->close();
                                      });
    FittedSheet *sheet = FittedSheet::open(screen, page);
    sheet->setObjectName(QStringLiteral("perm-sheet"));
    *sheetRef = sheet;
    co_await untilClosed(sheet);
    co_return *applied;
}

} // namespace mobile::files
