#include "mobile/keys/GenerateKeySheet.h"

#include "app/sessions/OpenVault.h"
#include "core_api/ShownText.h"
#include "data/keys/KeyActions.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SshKey.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace mobile::keys {

using ::keys::KeyTexts;

namespace {

// The turning mark under the section while the core makes the key.
class BusyMark final : public QWidget {
public:
    BusyMark() : _turn(new QVariantAnimation(this))
    {
        setFixedHeight(44);
        _turn->setStartValue(0.0);
        _turn->setEndValue(1.0);
        _turn->setDuration(1000);
        _turn->setLoopCount(-1);
        connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _at = v.toDouble();
            update();
        });
        _turn->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSpinner(p, QRectF(rect()).center(), 10, _at, Ws::secondary.resolve(this));
    }

private:
    QVariantAnimation *_turn;
    double _at = 0;
};

} // namespace

const std::vector<std::pair<QString, QString>> &GenerateKeySheet::kinds()
{
    static const std::vector<std::pair<QString, QString>> list{
        {QStringLiteral("ed25519"), QStringLiteral("Ed25519")},
        {QStringLiteral("ecdsa256"), QStringLiteral("ECDSA 256")},
        {QStringLiteral("ecdsa384"), QStringLiteral("ECDSA 384")},
        {QStringLiteral("ecdsa521"), QStringLiteral("ECDSA 521")},
        {QStringLiteral("rsa2048"), QStringLiteral("RSA 2048")},
        {QStringLiteral("rsa3072"), QStringLiteral("RSA 3072")},
        {QStringLiteral("rsa4096"), QStringLiteral("RSA 4096")}};
    return list;
}

FittedSheet *GenerateKeySheet::open(QWidget *context, app::OpenVault &vault, std::optional<QString> vaultId)
{
    auto *sheet = new GenerateKeySheet(vault, std::move(vaultId));
    QPointer<FittedSheet> holder(FittedSheet::open(context, sheet));
    sheet->close = [holder] {
        if (holder) holder->close();
    };
    return holder;
}

GenerateKeySheet::GenerateKeySheet(app::OpenVault &vault, std::optional<QString> vaultId, QWidget *parent)
    : QWidget(parent), _vault(vault), _vaultId(std::move(vaultId))
{
    setObjectName(QStringLiteral("generate-sheet"));
    const KeyTexts t(_vault.language());
    QPointer<GenerateKeySheet> self(this);
    auto *cancel = new BarText(
        t.t("cancel"),
        [self] {
            if (self && self->close) self->close();
        },
        false, QStringLiteral("generate-cancel"));
    auto *done = new BarText(
        t.t("generate"),
        [self] {
            if (self && !self->_busy) self->generate();
        },
        true, QStringLiteral("generate-done"));
    _doneButton = done;
    _body = new QWidget;
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    LargePage::Options options;
    options.leading = cancel;
    options.trailing = done;
    auto *page = new LargePage(t.t("generateKey"), {_body}, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    rebuild();
}

GenerateKeySheet::~GenerateKeySheet() { *_alive = false; }

void GenerateKeySheet::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(_body->layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const KeyTexts t(_vault.language());
    QPointer<GenerateKeySheet> self(this);
    FieldRow::Options nameOptions;
    nameOptions.placeholder = t.t("required");
    nameOptions.autofocus = true;
    nameOptions.key = QStringLiteral("generate-name");
    auto *name = new FieldRow(
        t.t("name"), _name,
        [self](const QString &text) {
            if (self) self->_name = text;
        },
        nameOptions);
    QString shownKind = _kind;
    for (const auto &[value, label] : kinds())
        if (value == _kind) shownKind = label;
    ValueRow::Options typeOptions;
    typeOptions.value = shownKind;
    typeOptions.key = QStringLiteral("generate-type");
    typeOptions.onTap = [self] {
        if (self && !self->_busy) self->chooseType();
    };
    auto *type = new ValueRow(t.t("keyType"), typeOptions);
    FieldRow::Options passOptions;
    passOptions.placeholder = t.t("optional");
    passOptions.secret = true;
    passOptions.key = QStringLiteral("generate-passphrase");
    auto *pass = new FieldRow(
        t.t("passphrase"), _passphrase,
        [self](const QString &text) {
            if (self) self->_passphrase = text;
        },
        passOptions);
    Section::Options options;
    options.footer = _error ? *_error : t.t("phGenerateFooter");
    options.footerIsError = _error.has_value();
    auto *section = new Section({name, type, pass}, options);
    section->setObjectName(QStringLiteral("generate-section"));
    column->addWidget(section);
    if (_busy) {
        auto *busy = new BusyMark;
        busy->setObjectName(QStringLiteral("generate-busy"));
        column->addWidget(busy);
    }
    column->addStretch(1);
    _doneButton->setEnabled(!_busy);
}

void GenerateKeySheet::chooseType()
{
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator) return;
    const KeyTexts t(_vault.language());
    std::vector<Option> options;
    for (const auto &[value, label] : kinds())
        options.push_back({value, label, nullptr, QStringLiteral("generate-kind-") + value});
    QPointer<GenerateKeySheet> self(this);
    navigator->push(new OptionsPage(
        t.t("keyType"), _kind, std::move(options),
        [self](const QVariant &value) {
            if (!self) return;
            self->_kind = value.toString();
            self->rebuild();
        },
        t.t("back")));
}

QCoro::Task<void> GenerateKeySheet::generate()
{
    _busy = true;
    _error.reset();
    rebuild();
    const auto alive = _alive;
    const QString name = _name;
    app::OpenVault &vault = _vault;
    const std::optional<QString> vaultId = _vaultId;
    const std::optional<QString> passphrase = _passphrase.isEmpty() ? std::nullopt
                                                                    : std::optional<QString>(_passphrase);
    try {
        const ::keys::KeyActions::NewKeyPair pair = co_await ::keys::KeyActions::generateKeyPair(_kind, passphrase,
                                                                                                 name);
        // Stored whether or not the sheet is still there: the core made the key for this vault.
        auto key = std::make_shared<vault::SshKey>();
        key->label = name;
        key->privateKey = pair.privateKey;
        key->publicKey = pair.publicKey;
        key->passphrase = passphrase;
        key->vaultId = vaultId;
        vault.data().add(key);
        Haptic::success();
        if (*alive && close) close();
    } catch (const std::exception &error) {
        if (!*alive) co_return;
        _busy = false;
        _error = core::shownError(error);
        rebuild();
    }
}

} // namespace mobile::keys
