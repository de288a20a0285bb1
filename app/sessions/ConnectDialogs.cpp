#include "app/sessions/ConnectDialogs.h"

#include "app/kit/T.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace app {

namespace {

// Text from a server is shown without control or bidi characters.
QString shown(const QString &input)
{
    // Escape sequences (ECMA-48 CSI and OSC) go whole, not only their ESC.
    static const QRegularExpression sequences(
        QStringLiteral("\x1b\\[[0-?]*[ -/]*[@-~]|\x1b\\][^\x07\x1b]*(\x07|\x1b\\\\)?|\x1b[@-_]"));
    QString text = input;
    text.remove(sequences);
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n') {
            out += c;
            continue;
        }
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || (u >= 0x202a && u <= 0x202e) ||
            (u >= 0x2066 && u <= 0x2069) || u == 0x200e || u == 0x200f || u == 0x061c)
            continue;
        out += c;
    }
    return out;
}

void styleDialog(QDialog *dialog)
{
    const QString sheet = QStringLiteral(
                              "QDialog { background: %1; }"
                              "QLabel { color: %2; }"
                              "QLabel[role=\"muted\"] { color: %3; }"
                              "QLabel[role=\"title\"] { color: %2; }"
                              "QLabel[role=\"mono\"] { color: %2; font-family: 'JetBrains Mono','DejaVu Sans Mono'; }"
                              "QLineEdit { background: %5; color: %2; border: 1px solid %4; border-radius: 6px; "
                              "padding: 6px 8px; }"
                              "QPushButton { color: %2; background: transparent; border: 1px solid %4; "
                              "border-radius: 6px; padding: 6px 14px; }"
                              "QPushButton[primary=\"true\"] { background: %6; color: %7; border-color: %6; }")
                              .arg(kit::T::paper().name(), kit::T::text().name(), kit::T::textMuted().name(),
                                   kit::T::line().name(), kit::T::paper().darker(kit::T::isLight() ? 104 : 115).name(),
                                   kit::T::amber().name(), kit::T::paper().name());
    dialog->setStyleSheet(sheet);
    dialog->setModal(true);
    dialog->setMinimumWidth(440);
}

QLabel *label(const QString &text, const char *role = nullptr, double size = 13, int weight = 400)
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    l->setFont(kit::T::font(size, weight));
    l->setTextFormat(Qt::PlainText);
    if (role) l->setProperty("role", role);
    return l;
}

QPushButton *button(const QString &text, bool primary, const QString &key)
{
    auto *b = new QPushButton(text);
    b->setObjectName(key);
    b->setFont(kit::T::font(13, primary ? 600 : 500));
    b->setProperty("primary", primary);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QHBoxLayout *buttonRow(QPushButton *cancel, QPushButton *confirm)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(confirm);
    return row;
}

} // namespace

HostKeyDialog::HostKeyDialog(const terminal::HostKeyQuestion &q, bool changed, QWidget *parent)
    : QDialog(parent), _changed(changed)
{
    setObjectName(QStringLiteral("host-key-dialog"));
    styleDialog(this);
    setWindowTitle(changed ? QStringLiteral("Server key changed") : QStringLiteral("New server"));
    _steps = new QStackedWidget;

    auto *first = new QWidget;
    auto *v = new QVBoxLayout(first);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    const QString where = shown(q.host) + (q.port == 22 ? QString() : QLatin1Char(':') + QString::number(q.port));
    v->addWidget(
        label(changed ? QStringLiteral("The key of %1 has changed").arg(where) : QStringLiteral("Trust %1?").arg(where),
              "title", 16, 600));
    v->addWidget(label(changed ? QStringLiteral("This can mean that someone is between you and the server, or that "
                                                "the server was set up again. Only accept when you know why.")
                               : QStringLiteral("This is the first connection to this server. Check that its key is "
                                                "the one you expect."),
                       "muted"));
    v->addWidget(label(shown(q.algorithm), "muted", 12, 500));
    auto *fingerprint = label(shown(q.fingerprint), "mono", 12);
    fingerprint->setObjectName(QStringLiteral("host-key-fingerprint"));
    fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(fingerprint);
    auto *cancel = button(QStringLiteral("Cancel"), false, QStringLiteral("host-key-cancel"));
    auto *accept = button(changed ? QStringLiteral("Accept new key") : QStringLiteral("Trust"), true,
                          QStringLiteral("host-key-accept"));
    v->addSpacing(6);
    v->addLayout(buttonRow(cancel, accept));
    _steps->addWidget(first);

    auto *second = new QWidget;
    auto *w = new QVBoxLayout(second);
    w->setContentsMargins(0, 0, 0, 0);
    w->setSpacing(10);
    w->addWidget(label(QStringLiteral("Accept the new key of %1?").arg(where), "title", 16, 600));
    w->addWidget(
        label(QStringLiteral("The old key is replaced. Connections that expected it will ask again."), "muted"));
    auto *back = button(QStringLiteral("Cancel"), false, QStringLiteral("host-key-cancel-2"));
    auto *sure = button(QStringLiteral("Yes, accept"), true, QStringLiteral("host-key-accept-2"));
    w->addStretch(1);
    w->addLayout(buttonRow(back, sure));
    _steps->addWidget(second);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 18);
    outer->addWidget(_steps);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(accept, &QPushButton::clicked, this, [this] {
        if (_changed) _steps->setCurrentIndex(1);
        else QDialog::accept();
    });
    connect(sure, &QPushButton::clicked, this, &QDialog::accept);
}

void HostKeyDialog::pressAccept()
{
    if (_changed && _steps->currentIndex() == 0) {
        _steps->setCurrentIndex(1);
        return;
    }
    accept();
}

void HostKeyDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape does not dismiss it: the question needs an answer.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

PromptDialog::PromptDialog(const terminal::PromptQuestion &q, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("prompt-dialog"));
    styleDialog(this);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 22, 24, 18);
    v->setSpacing(10);
    QString title = shown(q.name).trimmed();
    if (title.isEmpty()) title = QStringLiteral("Sign in to %1").arg(shown(q.origin));
    v->addWidget(label(title, "title", 16, 600));
    if (q.viaJump) v->addWidget(label(QStringLiteral("Asked by a jump host on the way."), "muted", 12));
    if (!shown(q.instructions).trimmed().isEmpty()) v->addWidget(label(shown(q.instructions).trimmed(), "muted"));
    for (size_t i = 0; i < q.prompts.size(); ++i) {
        v->addWidget(label(shown(QString::fromStdString(q.prompts[i].prompt)).trimmed(), nullptr, 12, 500));
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("prompt-field-%1").arg(i));
        field->setFont(kit::T::font(13));
        if (!q.prompts[i].echo) field->setEchoMode(QLineEdit::Password);
        v->addWidget(field);
        _fields.push_back(field);
    }
    auto *cancel = button(QStringLiteral("Cancel"), false, QStringLiteral("prompt-cancel"));
    auto *go = button(QStringLiteral("Continue"), true, QStringLiteral("prompt-continue"));
    go->setDefault(true);
    v->addSpacing(6);
    v->addLayout(buttonRow(cancel, go));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(go, &QPushButton::clicked, this, &QDialog::accept);
}

QStringList PromptDialog::answers() const
{
    QStringList out;
    for (QLineEdit *field : _fields) out << field->text();
    return out;
}

void PromptDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

ConfirmDialog::ConfirmDialog(const QString &title, const QString &text, const QStringList &lines,
                             const QString &confirm, const QString &key, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(key);
    styleDialog(this);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 22, 24, 18);
    v->setSpacing(10);
    v->addWidget(label(title, "title", 16, 600));
    if (!text.isEmpty()) {
        auto *body = label(shown(text), "mono", 12);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(body);
    }
    for (const QString &line : lines) {
        auto *l = label(line, "muted");
        l->setProperty("line", true);
        v->addWidget(l);
    }
    auto *cancel = button(QStringLiteral("Cancel"), false, key + QStringLiteral("-no"));
    auto *ok = button(confirm, true, key + QStringLiteral("-yes"));
    v->addSpacing(6);
    v->addLayout(buttonRow(cancel, ok));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

ConfirmDialog *restoreTabsDialog(const QStringList &names, QWidget *parent)
{
    QStringList lines;
    for (int i = 0; i < names.size() && i < 8; ++i) lines << QStringLiteral("\u2009\u25A2  ") + names[i];
    if (names.size() > 8) lines << QStringLiteral("and %1 more").arg(names.size() - 8);
    lines << QString();
    lines << QStringLiteral("Each server connects again with its saved login.");
    auto *dialog = new ConfirmDialog(QStringLiteral("Open the %1 tabs from last time?").arg(names.size()), QString(),
                                     lines, QStringLiteral("Open tabs"), QStringLiteral("restore-tabs"), parent);
    if (auto *no = dialog->findChild<QPushButton *>(QStringLiteral("restore-tabs-no")))
        no->setText(QStringLiteral("Not now"));
    dialog->setObjectName(QStringLiteral("restore-tabs-dialog"));
    return dialog;
}

QCoro::Task<int> DialogAsker::run(QDialog *dialog)
{
    QPointer<QDialog> guard(dialog);
    _open = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    co_return result;
}

QCoro::Task<bool> DialogAsker::askHostKey(terminal::HostKeyQuestion question, bool changed)
{
    if (!canAsk()) co_return false;
    co_return co_await run(new HostKeyDialog(question, changed, _window())) == QDialog::Accepted;
}

QCoro::Task<std::optional<QStringList>> DialogAsker::askPrompts(terminal::PromptQuestion question)
{
    if (!canAsk()) co_return std::nullopt;
    auto *dialog = new PromptDialog(question, _window());
    QPointer<PromptDialog> guard(dialog);
    // Read the answers before the dialog deletes itself on close.
    auto answers = std::make_shared<QStringList>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, answers] { *answers = dialog->answers(); });
    if (co_await run(dialog) != QDialog::Accepted) co_return std::nullopt;
    co_return *answers;
}

QCoro::Task<bool> DialogAsker::askBeforeInput(QString title, QString text, QStringList lines, QString confirm)
{
    if (!canAsk()) co_return false;
    co_return co_await run(new ConfirmDialog(title, text, lines, confirm, QString::fromUtf8("ask-before-input"),
                                             _window())) == QDialog::Accepted;
}

QCoro::Task<bool> DialogAsker::askTelnet(QString hostTitle)
{
    if (!canAsk()) co_return false;
    // Built outside the co_await: GCC 12 rejects braced lists inside one.
    QStringList lines;
    lines << QString::fromUtf8("Telnet sends everything to %1 as plain text, passwords included.").arg(hostTitle);
    auto *dialog = new ConfirmDialog(QString::fromUtf8("Connect without encryption?"), QString(), lines,
                                     QString::fromUtf8("Connect"), QString::fromUtf8("telnet-warning"), _window());
    co_return co_await run(dialog) == QDialog::Accepted;
}

QCoro::Task<bool> DialogAsker::askRestoreTabs(QStringList names)
{
    if (!canAsk()) co_return false;
    co_return co_await run(restoreTabsDialog(names, _window())) == QDialog::Accepted;
}

} // namespace app
