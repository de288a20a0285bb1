#include "app/lock/PasswordGenerator.h"

#include "app/enrolment/service/SecretClipboard.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/lock/LockTexts.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace app {

namespace {

l10n::PT texts() { return l10n::PT(kit::textLanguageOf(nullptr)); }

QLabel *panelLabel(const QString &text, double size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(kit::T::font(size));
    label->setWordWrap(true);
    kit::followTokens(label, {{QPalette::WindowText, &kit::T::textMuted}});
    return label;
}

QPushButton *smallButton(const QString &text, const QString &tip, const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(32, 32);
    button->setFont(kit::T::font(text.size() == 1 ? 16 : 13, 500));
    return button;
}

} // namespace

PasswordRecipe &PasswordGeneratorPanel::lastRecipe(Form form)
{
    static PasswordRecipe desktop, phone;
    return form == Form::phone ? phone : desktop;
}

PasswordGeneratorPanel::PasswordGeneratorPanel(Form form, QWidget *parent)
    : QWidget(parent), _form(form), _recipe(lastRecipe(form))
{
    const l10n::PT pt = texts();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("generated-password-box"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 6, 8);
    // Selectable, and wrapped anywhere: a password is one long word.
    _shown = new QPlainTextEdit(box);
    _shown->setObjectName(QStringLiteral("generated-password"));
    _shown->setReadOnly(true);
    _shown->setFrameShape(QFrame::NoFrame);
    _shown->setWordWrapMode(QTextOption::WrapAnywhere);
    _shown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _shown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _shown->setFont(kit::T::monoFont(form == Form::phone ? 17 : 15));
    _shown->setFixedHeight(QFontMetrics(_shown->font()).lineSpacing() * 3 + 8);
    _shown->viewport()->setAutoFillBackground(false);
    kit::followTokens(_shown, {{QPalette::Text, &kit::T::text}, {QPalette::Base, &kit::T::paper}});
    row->addWidget(_shown, 1);
    auto *againButton = smallButton(QStringLiteral("↻"), pt.generateAgain(), QStringLiteral("generate-again"), box);
    connect(againButton, &QPushButton::clicked, this, [this] {
        if (_form == Form::phone) mobile::Haptic::light();
        again();
    });
    row->addWidget(againButton);
    auto *copy = smallButton(LockTexts::current().copy, LockTexts::current().copy, QStringLiteral("copy-password"),
                             box);
    connect(copy, &QPushButton::clicked, this, [this] {
        const QString password = _password;
        const bool phone = _form == Form::phone;
        [](QString text, bool haptic) -> QCoro::Task<void> {
            try {
                co_await enrolment::SecretClipboard::copySecret(text);
                if (haptic) mobile::Haptic::success();
            } catch (const std::exception &) { }
        }(password, phone);
    });
    row->addWidget(copy);
    column->addWidget(box);
    _strength = panelLabel(QString(), 12, this);
    _strength->setObjectName(QStringLiteral("password-strength"));
    column->addWidget(_strength);

    auto *lengthRow = new QHBoxLayout;
    _lengthLabel = panelLabel(QString(), 13, this);
    _lengthLabel->setMinimumWidth(90);
    lengthRow->addWidget(_lengthLabel);
    _length = new QSlider(Qt::Horizontal, this);
    _length->setObjectName(QStringLiteral("password-length"));
    _length->setRange(8, 64);
    _length->setValue(std::clamp(_recipe.length, 8, 64));
    connect(_length, &QSlider::valueChanged, this, [this](int value) {
        PasswordRecipe next = _recipe;
        next.length = value;
        setRecipe(next);
    });
    lengthRow->addWidget(_length, 1);
    column->addLayout(lengthRow);

    const auto toggle = [this](const QString &label, bool on, const QString &key, bool PasswordRecipe::*field) {
        auto *sw = new mobile::HapticSwitch(
            on,
            [this, field](bool value) {
                PasswordRecipe next = _recipe;
                next.*field = value;
                setRecipe(next);
            },
            std::nullopt, key);
        sw->setObjectName(key);
        auto *line = new QWidget(this);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        auto *name = new QLabel(label, line);
        name->setFont(kit::T::font(_form == Form::phone ? 15 : 13));
        kit::followTokens(name, {{QPalette::WindowText, &kit::T::text}});
        row->addWidget(name, 1);
        row->addWidget(sw);
        return line;
    };
    column->addWidget(
        toggle(pt.passwordDigits(), _recipe.digits, QStringLiteral("password-digits"), &PasswordRecipe::digits));
    column->addWidget(
        toggle(pt.passwordSymbols(), _recipe.symbols, QStringLiteral("password-symbols"), &PasswordRecipe::symbols));
    column->addWidget(panelLabel(pt.passwordMadeHere(), 12, this));
    again();
}

QString PasswordGeneratorPanel::strengthText() const
{
    return texts().passwordStrength(QString::number(passwordBits(_recipe)));
}

void PasswordGeneratorPanel::setRecipe(const PasswordRecipe &recipe)
{
    _recipe = recipe;
    _recipe.length = std::clamp(_recipe.length, 8, 64);
    lastRecipe(_form) = _recipe;
    if (_length->value() != _recipe.length) {
        const QSignalBlocker quiet(_length);
        _length->setValue(_recipe.length);
    }
    again();
}

void PasswordGeneratorPanel::again()
{
    _password = generatePassword(_recipe);
    show();
}

void PasswordGeneratorPanel::show()
{
    _shown->setPlainText(_password);
    _strength->setText(strengthText());
    _lengthLabel->setText(texts().passwordLength(QString::number(_recipe.length)));
}

QCoro::Task<std::optional<QString>> showPasswordGenerator(QWidget *context)
{
    const l10n::PT pt = texts();
    auto *panel = new PasswordGeneratorPanel(PasswordGeneratorPanel::Form::desktop);
    panel->setFixedWidth(460 - 48);
    auto *cancel = new kit::FlatButton(kit::KitTexts::of(context).cancel, nullptr);
    cancel->setObjectName(QStringLiteral("password-cancel"));
    auto *use = new kit::PrimaryButton(pt.usePassword(), nullptr);
    use->setObjectName(QStringLiteral("password-use"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    use->setOnPressed([use, panel] { kit::closeDialogWith(use, panel->password()); });
    auto *card = new kit::DialogCard(pt.generatePassword(), panel, {cancel, use});
    card->setObjectName(QStringLiteral("password-generator"));
    const kit::ModalOptions options;
    const auto answer = co_await kit::openDialog(context, card, options);
    if (!answer || !answer->isValid() || answer->toString().isEmpty()) co_return std::nullopt;
    co_return answer->toString();
}

namespace {

// The phone sheet: a page over the window with Cancel and Use in its bar.
class GeneratorSheet final : public QWidget {
public:
    GeneratorSheet(QWidget *window, std::function<void(std::optional<QString>)> done)
        : QWidget(window), _done(std::move(done))
    {
        setObjectName(QStringLiteral("password-generator"));
        setAttribute(Qt::WA_DeleteOnClose);
        const l10n::PT pt = texts();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 16);
        auto *bar = new QHBoxLayout;
        auto *cancel = new QPushButton(kit::KitTexts::of(this).cancel, this);
        cancel->setObjectName(QStringLiteral("password-cancel"));
        cancel->setFlat(true);
        auto *title = new QLabel(pt.generatePassword(), this);
        title->setFont(kit::T::font(17, 600));
        title->setAlignment(Qt::AlignCenter);
        kit::followTokens(title, {{QPalette::WindowText, &kit::T::text}});
        auto *use = new QPushButton(pt.usePassword(), this);
        use->setObjectName(QStringLiteral("password-use"));
        use->setFlat(true);
        bar->addWidget(cancel);
        bar->addWidget(title, 1);
        bar->addWidget(use);
        column->addLayout(bar);
        _panel = new PasswordGeneratorPanel(PasswordGeneratorPanel::Form::phone, this);
        column->addWidget(_panel);
        column->addStretch(1);
        connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
        connect(use, &QPushButton::clicked, this, [this] { finish(_panel->password()); });
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kit::T::paper()); }

private:
    void finish(std::optional<QString> password)
    {
        if (_finished) return;
        _finished = true;
        if (_done) _done(std::move(password));
        close();
    }

    std::function<void(std::optional<QString>)> _done;
    PasswordGeneratorPanel *_panel;
    bool _finished = false;
};

} // namespace

void openPasswordGenerator(QWidget *context, std::function<void(std::optional<QString>)> done)
{
    QWidget *window = context ? context->window() : nullptr;
    auto *sheet = new GeneratorSheet(window, std::move(done));
    if (window) sheet->setGeometry(window->rect());
    sheet->raise();
    sheet->show();
}

} // namespace app
