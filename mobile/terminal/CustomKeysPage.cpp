#include "mobile/terminal/CustomKeysPage.h"

#include "data/DevicePrefs.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::term {

CustomKeysPage::CustomKeysPage(QString language, QWidget *parent) : QWidget(parent), _language(std::move(language))
{
    setObjectName(QStringLiteral("custom-keys-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this,
            [this] { QTimer::singleShot(0, this, &CustomKeysPage::rebuild); });
}

void CustomKeysPage::rebuild()
{
    const l10n::P4 p4(_language);
    const l10n::KeyboardTexts t(_language);
    std::vector<QWidget *> rows;
    for (const appdata::CustomBarKey &key : appdata::DevicePrefs::shared().customKeys) {
        ValueRow::Options options;
        options.value = key.sequence;
        options.key = QStringLiteral("custom-key-") + key.id;
        options.onTap = [this, key] { openSheet(key); };
        rows.push_back(new ValueRow(key.name, options));
    }
    ValueRow::Options add;
    add.key = QStringLiteral("custom-key-new");
    add.onTap = [this] { openSheet(std::nullopt); };
    rows.push_back(new ValueRow(p4.customKeyNew(), add));
    Section::Options section;
    section.footer = p4.customKeysFooter();
    auto *list = new Section(rows, section);
    list->setObjectName(QStringLiteral("keybar-custom"));
    LargePage::Options page;
    page.back = t.back();
    QWidget *old = _body;
    _body = new LargePage(p4.customKeys(), {list}, page, this);
    layout()->addWidget(_body);
    _body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void CustomKeysPage::openSheet(std::optional<appdata::CustomBarKey> key)
{
    auto *sheet = new CustomKeySheet(std::move(key), _language);
    FittedSheet::open(this, sheet);
}

// --- the sheet --------------------------------------------------------------------------------

QString CustomKeySheet::previewOf(const QString &sequence, const QString &language)
{
    if (sequence.isEmpty()) return QStringLiteral("-");
    const std::optional<QByteArray> bytes = appdata::BarKey::decodeKeySequence(sequence);
    if (!bytes) return l10n::P4(language).customKeyInvalid();
    QStringList pairs;
    for (const char byte : *bytes) pairs << QStringLiteral("%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0'));
    return pairs.join(QLatin1Char(' '));
}

bool CustomKeySheet::ready(const QString &name, const QString &sequence)
{
    return !name.trimmed().isEmpty() && appdata::BarKey::decodeKeySequence(sequence).has_value();
}

QString CustomKeySheet::storedName(const QString &name)
{
    const QString trimmed = name.trimmed();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    int count = 0;
    qsizetype at = 0;
    while (graphemes.toNextBoundary() >= 0) {
        at = graphemes.position();
        if (++count == kLongestName) return trimmed.left(at);
    }
    return trimmed;
}

QString CustomKeySheet::newId(qint64 microseconds) { return QString::number(microseconds, 36); }

CustomKeySheet::CustomKeySheet(std::optional<appdata::CustomBarKey> key, QString language, QWidget *parent)
    : QWidget(parent), _key(std::move(key)), _language(std::move(language))
{
    setObjectName(QStringLiteral("custom-key-sheet"));
    const l10n::P4 p4(_language);
    const l10n::KeyboardTexts t(_language);
    if (_key) {
        _name = _key->name;
        _sequence = _key->sequence;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SheetBar::Options bar;
    bar.onCancel = [this] { close(); };
    bar.onDone = [this] {
        if (isReady()) save();
    };
    bar.cancelLabel = t.cancel();
    bar.doneLabel = t.done();
    bar.cancelKey = QStringLiteral("custom-key-cancel");
    bar.doneKey = QStringLiteral("custom-key-done");
    _bar = new SheetBar(_key ? _key->name : p4.customKeyNewTitle(), bar);
    column->addWidget(_bar);

    FieldRow::Options nameOptions;
    nameOptions.placeholder = p4.customKeyNameHint();
    nameOptions.autofocus = !_key;
    nameOptions.key = QStringLiteral("custom-key-name");
    auto *name = new FieldRow(
        t.name(), _name, [this](const QString &text) { setName(text); }, nameOptions);
    FieldRow::Options sequenceOptions;
    sequenceOptions.placeholder = QStringLiteral("\\x02c");
    sequenceOptions.monospace = true;
    sequenceOptions.key = QStringLiteral("custom-key-sequence");
    auto *sequence = new FieldRow(
        p4.customKeySequence(), _sequence, [this](const QString &text) { setSequence(text); }, sequenceOptions);
    for (FieldRow *row : {name, sequence}) {
        row->field()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    }
    auto *fields = new Section({name, sequence}, {});
    _previewHolder = new QWidget;
    auto *holder = new QVBoxLayout(_previewHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    std::vector<QWidget *> sections{fields, _previewHolder};
    if (_key) {
        ActionRow::Options del;
        del.destructive = true;
        del.key = QStringLiteral("custom-key-delete");
        sections.push_back(new Section({new ActionRow(
                                           t.deleteKey(), [this] { remove(); }, del)},
                                       {}));
    }
    column->addWidget(new SheetList(sections, 24), 1);
    setMinimumSize(360, 480);
    refresh();
}

void CustomKeySheet::setName(const QString &text)
{
    _name = text;
    refresh();
}

void CustomKeySheet::setSequence(const QString &text)
{
    _sequence = text;
    refresh();
}

void CustomKeySheet::refresh()
{
    const l10n::P4 p4(_language);
    const bool readable = appdata::BarKey::decodeKeySequence(_sequence).has_value();
    const bool faulty = !_sequence.isEmpty() && !readable;
    // The block paints in its style's face; a widget font set on it would not show.
    TextStyle bytes = Ws::body.sized(13).monospace();
    bytes.lineHeight = 1.4;
    auto *preview = new TextBlock(previewOf(_sequence, _language), bytes, readable ? Ws::label : Ws::danger, 4);
    auto *inset = new QWidget;
    inset->setObjectName(QStringLiteral("custom-key-preview"));
    auto *insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(14, 14, 14, 14);
    insetLayout->addWidget(preview);
    Section::Options options;
    options.header = p4.customKeyBytes();
    options.footer = p4.customKeyHelp();
    options.footerIsError = faulty;
    auto *section = new Section({inset}, options);
    if (_preview) {
        _preview->hide();
        _preview->deleteLater();
    }
    _preview = section;
    _previewHolder->layout()->addWidget(section);
    if (_bar && _bar->doneButton()) _bar->doneButton()->setEnabled(isReady());
}

void CustomKeySheet::save()
{
    if (!isReady()) return;
    appdata::CustomBarKey key;
    key.id = _key ? _key->id : newId(QDateTime::currentMSecsSinceEpoch() * 1000);
    key.name = storedName(_name);
    key.sequence = _sequence;
    // One change: the key and its place on the bar are written and told together.
    appdata::DevicePrefs::shared().saveCustomKey(key);
    close();
}

void CustomKeySheet::remove()
{
    if (!_key) return;
    const QString id = _key->id;
    appdata::DevicePrefs::shared().removeCustomKey(id);
    close();
}

void CustomKeySheet::close()
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget())
        if (auto *sheet = qobject_cast<FittedSheet *>(up)) {
            sheet->close();
            break;
        }
    Q_EMIT closed();
}

} // namespace mobile::term
