#include "app/editor/panel/EditorPanel.h"

#include "app/editor/code/CodeController.h"
#include "app/editor/code/CodeEditor.h"
#include "app/editor/panel/OpenEditor.h"
#include "app/editor/panel/VersionDialogs.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/QvIcons.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/kit/Toast.h"
#include "core_api/ShownText.h"
#include "data/editor/EditorFlow.h"
#include "l10n/EditorTexts.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace editor {

namespace {

using kit::T;

constexpr char32_t documentIcon = 0xe873; // Material Icons "description"
constexpr char32_t undoIcon = 0xe166;
constexpr char32_t redoIcon = 0xe15a;
constexpr char32_t searchIcon = 0xe8b6;
constexpr char32_t lineIcon = 0xe242;    // "format_list_numbered"
constexpr char32_t historyIcon = 0xe889; // "history"
constexpr char32_t closeIcon = 0xe5cd;
constexpr char32_t blockedIcon = 0xe14b; // "block"
constexpr char32_t errorIcon = 0xe001;   // "error_outline"
constexpr char32_t upIcon = 0xe316;
constexpr char32_t downIcon = 0xe313;

kit::FlatButton *iconButton(char32_t icon, const QString &tip, const QString &key, std::function<void()> action)
{
    kit::FlatButton::Options options;
    options.icon = kit::AnyIcon::Source(icon);
    options.height = 28;
    auto *button = new kit::FlatButton(QString(), std::move(action), options);
    button->setToolTip(tip);
    button->setSemanticLabel(tip);
    button->setObjectName(key);
    return button;
}

kit::FlatButton *secondaryButton(const QString &label, const QString &key, double height, std::function<void()> action)
{
    kit::FlatButton::Options options;
    options.tone = kit::ButtonTone::secondary;
    options.height = height;
    auto *button = new kit::FlatButton(label, std::move(action), options);
    button->setObjectName(key);
    return button;
}

QLabel *smallLabel(const QString &key, double size = 11.5)
{
    auto *label = new kit::KitLabel(QString(), T::font(size), &T::textMuted);
    label->setObjectName(key);
    return label;
}

// A line along one edge.
class Edged final : public QWidget {
public:
    explicit Edged(bool bottom) : _bottom(bottom) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), T::paper());
        p.fillRect(QRect(0, _bottom ? height() - 1 : 0, width(), 1), T::line());
    }

private:
    bool _bottom;
};

// The small spinning indicator while the file loads: 22 square, stroke 2.
class Spinner final : public QWidget {
public:
    Spinner()
    {
        setObjectName(QStringLiteral("editor-loading"));
        setFixedSize(22, 22);
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            _angle = (_angle + 30) % 360;
            update();
        });
        timer->start(80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::textMuted(), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(2, 2, 18, 18), -_angle * 16, 270 * 16);
    }

private:
    int _angle = 0;
};

std::optional<int> parsedLine(const QString &typed)
{
    const QString text = typed.trimmed();
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?\d+$)"));
    static const QRegularExpression hex(QStringLiteral(R"(^0x[0-9a-fA-F]+$)"));
    bool ok = false;
    qlonglong value = 0;
    if (decimal.match(text).hasMatch()) value = text.toLongLong(&ok, 10);
    else if (hex.match(text).hasMatch()) value = text.mid(2).toLongLong(&ok, 16);
    if (!ok) return std::nullopt;
    return int(std::clamp<qlonglong>(value, -1'000'000'000, 1'000'000'000));
}

} // namespace

EditorPanel::EditorPanel(OpenEditor *editor, std::function<void()> onClose, std::function<void()> onDirtyChanged,
                         QWidget *parent)
    : QWidget(parent), _editor(editor), _onClose(std::move(onClose)), _onDirtyChanged(std::move(onDirtyChanged)),
      _language(kit::textLanguageOf(parent))
{
    setObjectName(QStringLiteral("editor-panel"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildBar();
    buildFindBar();

    auto *body = new QWidget;
    _body = new QStackedLayout(body);
    auto *spinnerBox = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    _spinner = new Spinner;
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _body->addWidget(spinnerBox);
    CodeEditorKeys keys;
    keys.onSave = [this] { save(); };
    keys.onFind = [this] { openFind(); };
    keys.onFindNext = [this](bool backwards) { step(backwards ? -1 : 1); };
    keys.onGoToLine = [this] { goToLine(); };
    _code = new CodeEditor(_editor->controller(), keys);
    _code->setObjectName(QStringLiteral("editor-text"));
    _body->addWidget(_code);
    column->addWidget(body, 1);

    _status = new Edged(false);
    _status->setObjectName(QStringLiteral("editor-status"));
    _status->setFixedHeight(26);
    auto *status = new QHBoxLayout(_status);
    status->setContentsMargins(14, 0, 14, 0);
    status->setSpacing(16);
    _caret = smallLabel(QStringLiteral("editor-caret"));
    _large = smallLabel(QStringLiteral("editor-large"));
    _lang = smallLabel(QStringLiteral("editor-language"));
    _encoding = smallLabel(QStringLiteral("editor-encoding"));
    _lineEnding = smallLabel(QStringLiteral("editor-line-ending"));
    status->addWidget(_caret);
    status->addStretch(1);
    status->addWidget(_large);
    status->addWidget(_lang);
    status->addWidget(_encoding);
    status->addWidget(_lineEnding);
    column->addWidget(_status);

    QTextDocument *document = _editor->controller()->document();
    connect(document, &QTextDocument::contentsChanged, this, [this] { typed(); });
    connect(_code, &QPlainTextEdit::cursorPositionChanged, this, [this] { typed(); });
    connect(document, &QTextDocument::undoAvailable, this, [this] { refreshBar(); });
    connect(document, &QTextDocument::redoAvailable, this, [this] { refreshBar(); });
    connect(&_editor->session(), &EditSession::changed, this, [this] { refresh(); });
    // The code view's colours are taken when set: a switch between dark and light sets them again.
    connect(kit::Appearance::instance(), &kit::Appearance::changed, this, [this] {
        _code->setColors(CodeColors::fromPalette());
        _findIcon->setIcon(kit::QvIcons::icon(kit::QvGlyph::search, T::textMuted()));
    });
    _hasText = _editor->session().state == EditState::ready;
    refresh();
    if (_editor->session().state == EditState::loading) load();
}

EditorPanel::~EditorPanel() { _closing = true; }

// ---- loading ----

QCoro::Task<void> EditorPanel::load()
{
    QPointer<EditorPanel> self(this);
    auto loading = _editor->session().load();
    co_await std::move(loading);
    if (!self) co_return;
    refresh();
}

QCoro::Task<void> EditorPanel::reload()
{
    QPointer<EditorPanel> self(this);
    auto loading = _editor->session().load();
    co_await std::move(loading);
    if (!self) co_return;
    refresh();
    _dirty = false;
    if (_onDirtyChanged) _onDirtyChanged();
}

void EditorPanel::refresh()
{
    EditSession &session = _editor->session();
    // Whenever the session holds a newly loaded text (a load, a reload, a restore that read the
    // file first), the editor takes it as the unchanged state.
    if (session.state != EditState::ready) _hasText = false;
    else if (!_hasText) {
        _editor->take(session.text);
        _hasText = true;
    }
    const int state = int(session.state);
    if (state != _shownState) {
        _shownState = state;
        if (_blocked) {
            _body->removeWidget(_blocked);
            _blocked->deleteLater();
            _blocked = nullptr;
        }
        if (session.state == EditState::loading) {
            _body->setCurrentIndex(0);
        } else if (session.state == EditState::ready) {
            _body->setCurrentWidget(_code);
            _code->setFocus();
        } else {
            _blocked = blockedNotice();
            _body->addWidget(_blocked);
            _body->setCurrentWidget(_blocked);
            if (_findOpen) closeFind();
        }
    }
    _findBar->setVisible(_findOpen && session.state == EditState::ready);
    _status->setVisible(session.state == EditState::ready);
    refreshBar();
    refreshStatus();
}

QWidget *EditorPanel::blockedNotice()
{
    const ET et(_language);
    const EditSession &session = _editor->session();
    const QString name = core::shownFromServer(session.fileName());
    QString title, text;
    char32_t icon = blockedIcon;
    switch (session.state) {
    case EditState::notText:
        title = et.t(QStringLiteral("binaryTitle"));
        text = et.t(QStringLiteral("binaryText"), {{QStringLiteral("name"), name}});
        break;
    case EditState::tooLarge:
        title = et.t(QStringLiteral("tooLargeTitle"));
        text = et.t(QStringLiteral("tooLargeText"),
                    {{QStringLiteral("name"), name}, {QStringLiteral("size"), editorSize(session.size)}});
        break;
    case EditState::notAFile:
        title = et.t(QStringLiteral("binaryTitle"));
        text = et.t(QStringLiteral("notAFileText"), {{QStringLiteral("name"), name}});
        break;
    default: {
        icon = errorIcon;
        title = et.t(QStringLiteral("openFailed"),
                     {{QStringLiteral("name"), name}, {QStringLiteral("error"), QString()}});
        static const QRegularExpression colonEnd(QStringLiteral(R"(:\s*$)"));
        title.remove(colonEnd);
        text = session.error.value_or(QString());
        break;
    }
    }
    auto *close = secondaryButton(et.t(QStringLiteral("close")), QStringLiteral("editor-blocked-close"), 32, [this] {
        if (_onClose) _onClose();
    });
    auto *notice = new kit::EmptyState(kit::AnyIcon::Source(icon), title, text, close);
    notice->setObjectName(QStringLiteral("editor-blocked"));
    return notice;
}

// ---- the bar and the status line ----

void EditorPanel::buildBar()
{
    const ET et(_language);
    auto *bar = new Edged(true);
    bar->setObjectName(QStringLiteral("editor-bar"));
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(6);
    row->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(documentIcon), 18, &T::textMuted));
    row->addSpacing(4);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    _title = new kit::ElidedText(core::shownFromServer(_editor->session().fileName()), T::font(13.5, 600), &T::text);
    _title->setObjectName(QStringLiteral("editor-title"));
    titleRow->addWidget(_title, 0);
    _dirtyBadge = new QLabel(et.t(QStringLiteral("unsaved")));
    _dirtyBadge->setObjectName(QStringLiteral("editor-dirty"));
    _dirtyBadge->setFont(T::font(10.5, 600));
    _dirtyBadge->setFixedHeight(18);
    _dirtyBadge->setAlignment(Qt::AlignCenter);
    kit::followStyleSheet(_dirtyBadge, [] {
        return QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 6px;")
            .arg(T::amber().name(), kit::withAlpha(T::amber(), 0.16).name(QColor::HexArgb));
    });
    titleRow->addWidget(_dirtyBadge, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    names->addLayout(titleRow);
    _where = new kit::ElidedText(core::shownFromServer(_editor->session().serverLabel) + QStringLiteral("  ·  ") +
                                     core::shownFromServer(_editor->session().path),
                                 T::font(11.5), &T::textMuted);
    _where->setObjectName(QStringLiteral("editor-where"));
    names->addWidget(_where);
    row->addLayout(names, 1);

    _readyActions = new QWidget;
    auto *actions = new QHBoxLayout(_readyActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(2);
    QTextDocument *document = _editor->controller()->document();
    _undo = iconButton(undoIcon, et.t(QStringLiteral("undo")), QStringLiteral("editor-undo"), nullptr);
    _redo = iconButton(redoIcon, et.t(QStringLiteral("redo")), QStringLiteral("editor-redo"), nullptr);
    Q_UNUSED(document);
    actions->addWidget(_undo);
    actions->addWidget(_redo);
    actions->addWidget(
        iconButton(searchIcon, et.t(QStringLiteral("find")), QStringLiteral("editor-find"), [this] { openFind(); }));
    actions->addWidget(
        iconButton(lineIcon, et.t(QStringLiteral("goToLine")), QStringLiteral("editor-goto"), [this] { goToLine(); }));
    row->addWidget(_readyActions);
    row->addWidget(iconButton(historyIcon, et.t(QStringLiteral("history")), QStringLiteral("editor-history"),
                              [this] { history(); }));
    _save = new kit::PrimaryButton(et.t(QStringLiteral("save")), nullptr);
    _save->setObjectName(QStringLiteral("editor-save"));
    row->addWidget(_save);
    row->addWidget(
        iconButton(closeIcon, et.t(QStringLiteral("close")), QStringLiteral("editor-close"), [this] { closeAsked(); }));
    static_cast<QVBoxLayout *>(layout())->addWidget(bar);
}

void EditorPanel::refreshBar()
{
    const bool ready = _editor->session().state == EditState::ready;
    const bool dirty = _editor->dirty();
    _dirtyBadge->setVisible(dirty);
    _readyActions->setVisible(ready);
    _save->setVisible(ready);
    QTextDocument *document = _editor->controller()->document();
    _undo->setOnPressed(document->isUndoAvailable() ? std::function<void()>([this] { _code->undo(); }) : nullptr);
    _redo->setOnPressed(document->isRedoAvailable() ? std::function<void()>([this] { _code->redo(); }) : nullptr);
    _save->setOnPressed(dirty && !_busy ? std::function<void()>([this] { save(); }) : nullptr);
}

void EditorPanel::refreshStatus()
{
    const ET et(_language);
    const EditSession &session = _editor->session();
    const QTextCursor cursor = _code->textCursor();
    const auto [line, column] = _code->position(cursor.position());
    _caret->setText(
        et.t(QStringLiteral("lineCol"),
             {{QStringLiteral("line"), QString::number(line)}, {QStringLiteral("col"), QString::number(column)}}));
    const Lang lang = _editor->controller()->lang();
    _lang->setVisible(lang != Lang::plain);
    _lang->setText(langName(lang));
    _large->setVisible(lang != Lang::plain && !_editor->controller()->highlights());
    _large->setText(et.t(QStringLiteral("plainLarge")));
    const TextFormat format = session.nextFormat;
    _encoding->setText(format.encoding == TextEncoding::latin1 ? QStringLiteral("ISO-8859-1")
                           : format.bom                        ? QStringLiteral("UTF-8 BOM")
                                                               : QStringLiteral("UTF-8"));
    _lineEnding->setText(format.lineEnding == LineEnding::crlf        ? QStringLiteral("CRLF")
                             : format.lineEnding == LineEnding::mixed ? QStringLiteral("Mixed")
                                                                      : QStringLiteral("LF"));
}

void EditorPanel::typed()
{
    if (_findOpen) search(true);
    const bool dirty = _editor->dirty();
    if (dirty != _dirty) {
        _dirty = dirty;
        if (_onDirtyChanged) _onDirtyChanged();
    }
    refreshBar();
    refreshStatus();
}

// ---- saving and closing ----

QCoro::Task<void> EditorPanel::save()
{
    if (_busy || _editor->session().state != EditState::ready) co_return;
    QPointer<EditorPanel> self(this);
    _busy = true;
    refreshBar();
    const QString text = _editor->controller()->text();
    std::function<QCoro::Task<void>()> reloadAction = [self]() -> QCoro::Task<void> {
        if (!self) co_return;
        auto reloading = self->reload();
        co_await std::move(reloading);
    };
    auto flow = saveWithQuestions(_editor->session(), text, *this, reloadAction);
    co_await std::move(flow);
    if (!self) co_return;
    _busy = false;
    if (!_editor->dirty()) _editor->controller()->document()->setModified(false);
    _dirty = _editor->dirty();
    if (_onDirtyChanged) _onDirtyChanged();
    refresh();
}

QCoro::Task<bool> EditorPanel::mayClose()
{
    if (!_editor->dirty()) co_return true;
    QPointer<EditorPanel> self(this);
    const ET et(_language);
    const QString title = et.t(QStringLiteral("closeTitle"),
                               {{QStringLiteral("name"), core::shownFromServer(_editor->session().fileName())}});
    const QString text = et.t(QStringLiteral("closeText"));
    const QList<EditorChoice> choices{{QStringLiteral("discard"), et.t(QStringLiteral("discard")), false, false},
                                      EditorChoice::cancel(),
                                      {QStringLiteral("save"), et.t(QStringLiteral("save")), true, false}};
    const std::optional<QString> answer = co_await choose(title, text, choices);
    if (!self) co_return false;
    if (answer == QStringLiteral("discard")) co_return true;
    if (answer != QStringLiteral("save")) co_return false;
    auto saving = save();
    co_await std::move(saving);
    if (!self) co_return false;
    co_return !_editor->dirty();
}

QCoro::Task<void> EditorPanel::closeAsked()
{
    QPointer<EditorPanel> self(this);
    auto asking = mayClose();
    const bool may = co_await std::move(asking);
    if (self && may && _onClose) _onClose();
}

// ---- the flow's screen ----

void EditorPanel::toast(const QString &text)
{
    kit::ToastOptions options;
    options.life = std::chrono::milliseconds(2000);
    kit::showToast(this, text, options);
}

QCoro::Task<files::AccountNames> EditorPanel::names()
{
    const std::optional<uint64_t> connection = _editor->toolId();
    auto loading = files::loadAccountNames(connection);
    co_return co_await std::move(loading);
}

QCoro::Task<std::optional<QString>> EditorPanel::choose(QString title, QString text, QList<EditorChoice> choices)
{
    const ET et(_language);
    std::vector<QWidget *> buttons;
    for (const EditorChoice &choice : choices) {
        const QString label = choice.label.isEmpty() ? et.t(QStringLiteral("cancel")) : choice.label;
        kit::ButtonFrame *button = nullptr;
        if (choice.primary) {
            button = new kit::PrimaryButton(label, nullptr,
                                            choice.danger ? std::optional<QColor>(T::danger()) : std::nullopt);
        } else {
            kit::FlatButton::Options options;
            if (choice.id != QStringLiteral("cancel")) options.tone = kit::ButtonTone::secondary;
            button = new kit::FlatButton(label, nullptr, options);
        }
        button->setObjectName(QStringLiteral("editor-choice-") + choice.id);
        const QString id = choice.id;
        button->setOnPressed([button, id] { kit::closeDialogWith(button, id); });
        buttons.push_back(button);
    }
    auto *message = kit::dialogMessage(text, 460);
    message->setObjectName(QStringLiteral("editor-choice-text"));
    auto *card = new kit::DialogCard(title, message, buttons);
    card->setObjectName(QStringLiteral("editor-choice"));
    auto opening = kit::openDialog(this, card);
    const std::optional<QVariant> answer = co_await std::move(opening);
    if (!answer || !answer->isValid()) co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<void> EditorPanel::compare(QString newText, QString newLabel, QString oldText, QString oldLabel,
                                       QString title)
{
    QPointer<EditorPanel> self(this);
    LineDiff diff = co_await compareLinesAway(oldText, newText);
    if (!self) co_return;
    const QString subtitle = oldLabel + QStringLiteral("  →  ") + newLabel;
    auto showing = showDiffDialog(this, _language, title, subtitle, std::move(diff));
    co_await std::move(showing);
}

QCoro::Task<bool> EditorPanel::confirmProduction(QString title, QString path, QString detail, QString confirmLabel)
{
    const QStringList warnings{detail};
    auto asking = kit::dialogs::askBeforeInput(this, title, path, warnings, confirmLabel);
    co_return co_await std::move(asking);
}

// ---- history and restore ----

QCoro::Task<void> EditorPanel::history()
{
    QPointer<EditorPanel> self(this);
    const QString current = _editor->controller()->text();
    auto running = HistoryDialog::run(this, _editor->session(), current, _language);
    const std::optional<FileVersion> version = co_await std::move(running);
    if (!self || !version) co_return;
    const ET et(_language);
    const EditSession &session = _editor->session();
    const QString title = et.t(QStringLiteral("restoreTitle"));
    const QString text = et.t(QStringLiteral("restoreText"),
                              {{QStringLiteral("path"), core::shownFromServer(session.path)},
                               {QStringLiteral("server"), core::shownFromServer(session.serverLabel)},
                               {QStringLiteral("when"), versionWhen(_language, version->time)}});
    const QList<EditorChoice> choices{EditorChoice::cancel(),
                                      {QStringLiteral("restore"), et.t(QStringLiteral("restore")), true, false}};
    const std::optional<QString> answer = co_await choose(title, text, choices);
    if (!self || answer != QStringLiteral("restore")) co_return;
    _busy = true;
    refreshBar();
    const QString now = _editor->controller()->text();
    std::function<QCoro::Task<void>()> reloadAction = [self]() -> QCoro::Task<void> {
        if (!self) co_return;
        auto reloading = self->reload();
        co_await std::move(reloading);
    };
    auto flow = saveWithQuestions(_editor->session(), now, *this, reloadAction, true, version);
    const SaveEnd end = co_await std::move(flow);
    if (!self) co_return;
    if (end == SaveEnd::saved && _editor->session().state == EditState::ready) {
        _editor->take(_editor->session().text);
        _hasText = true;
    }
    _busy = false;
    _dirty = _editor->dirty();
    if (_onDirtyChanged) _onDirtyChanged();
    refresh();
}

// ---- find, replace and go to line ----

void EditorPanel::buildFindBar()
{
    const ET et(_language);
    auto *bar = new Edged(true);
    _findBar = bar;
    bar->setObjectName(QStringLiteral("editor-find-bar"));
    _findGrid = new QGridLayout(bar);
    _findGrid->setContentsMargins(12, 8, 8, 8);
    _findGrid->setHorizontalSpacing(4);
    _findGrid->setVerticalSpacing(6);
    QFont mono = T::monoFont(12.5);
    mono.setStyleStrategy(QFont::PreferNoShaping);
    _findField = new QLineEdit;
    _findField->setObjectName(QStringLiteral("editor-find-field"));
    _findField->setPlaceholderText(et.t(QStringLiteral("findHint")));
    _findField->setFont(mono);
    _findField->setClearButtonEnabled(false);
    _findIcon = _findField->addAction(kit::QvIcons::icon(kit::QvGlyph::search, T::textMuted()),
                                      QLineEdit::LeadingPosition);
    _findIcon->setObjectName(QStringLiteral("editor-find-icon"));
    connect(_findField, &QLineEdit::textEdited, this, [this] { search(); });
    connect(_findField, &QLineEdit::returnPressed, this, [this] {
        step(QApplication::keyboardModifiers() & Qt::ShiftModifier ? -1 : 1);
        _findField->setFocus();
    });
    _findCount = smallLabel(QStringLiteral("editor-find-count"), 11.5);
    _findCount->setFixedWidth(82);
    _findCount->setAlignment(Qt::AlignCenter);
    _prev = iconButton(upIcon, et.t(QStringLiteral("previous")), QStringLiteral("editor-find-prev"), nullptr);
    _next = iconButton(downIcon, et.t(QStringLiteral("next")), QStringLiteral("editor-find-next"), nullptr);
    _replaceField = new QLineEdit;
    _replaceField->setObjectName(QStringLiteral("editor-replace-field"));
    _replaceField->setPlaceholderText(et.t(QStringLiteral("replaceHint")));
    _replaceField->setFont(mono);
    _replace = secondaryButton(et.t(QStringLiteral("replace")), QStringLiteral("editor-replace-one"), 30, nullptr);
    _replaceAll = secondaryButton(et.t(QStringLiteral("replaceAll")), QStringLiteral("editor-replace-all"), 30,
                                  nullptr);
    _findClose = iconButton(closeIcon, et.t(QStringLiteral("close")), QStringLiteral("editor-find-close"),
                            [this] { closeFind(); });
    static_cast<QVBoxLayout *>(layout())->addWidget(bar);
    bar->hide();
    placeFindBar();
}

void EditorPanel::placeFindBar()
{
    const bool wide = width() >= 640;
    if (wide == _findWide && _findGrid->count() > 0) return;
    _findWide = wide;
    for (QWidget *w :
         {static_cast<QWidget *>(_findField), static_cast<QWidget *>(_findCount), static_cast<QWidget *>(_prev),
          static_cast<QWidget *>(_next), static_cast<QWidget *>(_replaceField), static_cast<QWidget *>(_replace),
          static_cast<QWidget *>(_replaceAll), static_cast<QWidget *>(_findClose)})
        _findGrid->removeWidget(w);
    if (_narrowRow) {
        for (QWidget *w : {static_cast<QWidget *>(_replaceField), static_cast<QWidget *>(_replace),
                           static_cast<QWidget *>(_replaceAll)})
            _narrowRow->removeWidget(w);
        _findGrid->removeItem(_narrowRow);
        delete _narrowRow;
        _narrowRow = nullptr;
    }
    for (int c = 0; c < 14; ++c) {
        _findGrid->setColumnStretch(c, 0);
        _findGrid->setColumnMinimumWidth(c, 0);
    }
    if (wide) {
        _findGrid->addWidget(_findField, 0, 0);
        _findGrid->addWidget(_findCount, 0, 1);
        _findGrid->addWidget(_prev, 0, 2);
        _findGrid->addWidget(_next, 0, 3);
        _findGrid->setColumnMinimumWidth(4, 8);
        _findGrid->addWidget(_replaceField, 0, 5);
        _findGrid->setColumnMinimumWidth(6, 8);
        _findGrid->addWidget(_replace, 0, 7);
        _findGrid->setColumnMinimumWidth(8, 6);
        _findGrid->addWidget(_replaceAll, 0, 9);
        _findGrid->addWidget(_findClose, 0, 10);
        _findGrid->setColumnStretch(0, 5);
        _findGrid->setColumnStretch(5, 4);
    } else {
        // Two rows, each taking the free width for its field; 40 after All lines it up under
        // the row above.
        _findGrid->addWidget(_findField, 0, 0);
        _findGrid->addWidget(_findCount, 0, 1);
        _findGrid->addWidget(_prev, 0, 2);
        _findGrid->addWidget(_next, 0, 3);
        _findGrid->addWidget(_findClose, 0, 4);
        _findGrid->setColumnStretch(0, 1);
        _narrowRow = new QHBoxLayout;
        _narrowRow->setSpacing(0);
        _narrowRow->addWidget(_replaceField, 1);
        _narrowRow->addSpacing(8);
        _narrowRow->addWidget(_replace);
        _narrowRow->addSpacing(6);
        _narrowRow->addWidget(_replaceAll);
        _narrowRow->addSpacing(40);
        _findGrid->addLayout(_narrowRow, 1, 0, 1, 5);
    }
}

void EditorPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFindBar();
}

void EditorPanel::openFind()
{
    const QTextCursor cursor = _code->textCursor();
    const QString selected = cursor.selectedText();
    if (cursor.hasSelection() && !selected.contains(QChar::ParagraphSeparator)) _findField->setText(selected);
    _findOpen = true;
    CodeEditorKeys keys;
    keys.onSave = [this] { save(); };
    keys.onFind = [this] { openFind(); };
    keys.onFindNext = [this](bool backwards) { step(backwards ? -1 : 1); };
    keys.onGoToLine = [this] { goToLine(); };
    keys.onEscape = [this] { closeFind(); };
    _code->setKeys(keys);
    refresh();
    search();
    QPointer<EditorPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->_findOpen) return;
        self->_findField->setFocus();
        self->_findField->selectAll();
    });
}

void EditorPanel::closeFind()
{
    _findOpen = false;
    CodeEditorKeys keys;
    keys.onSave = [this] { save(); };
    keys.onFind = [this] { openFind(); };
    keys.onFindNext = [this](bool backwards) { step(backwards ? -1 : 1); };
    keys.onGoToLine = [this] { goToLine(); };
    _code->setKeys(keys);
    _editor->controller()->setMatches({}, -1);
    refresh();
    _code->setFocus();
}

void EditorPanel::search(bool keep)
{
    _code->findMatches(_findField->text(), keep);
    refreshFindCount();
}

void EditorPanel::step(int delta)
{
    if (!_code->stepMatch(delta)) {
        search();
        return;
    }
    refreshFindCount();
}

void EditorPanel::replaceOne()
{
    if (!_code->replaceCurrentMatch(_replaceField->text())) {
        step(1);
        return;
    }
    search(true);
    if (!_editor->controller()->matches().isEmpty()) step(0);
}

void EditorPanel::replaceEvery()
{
    if (_code->replaceEveryMatch(_findField->text(), _replaceField->text()) > 0) search(true);
}

void EditorPanel::refreshFindCount()
{
    const ET et(_language);
    const CodeController *controller = _editor->controller();
    const int count = int(controller->matches().size());
    if (_findField->text().isEmpty()) _findCount->setText(QString());
    else if (count == 0) _findCount->setText(et.t(QStringLiteral("noMatches")));
    else
        _findCount->setText(et.t(QStringLiteral("matchCount"),
                                 {{QStringLiteral("i"), QString::number(controller->current() + 1)},
                                  {QStringLiteral("n"), QString::number(count)}}));
    const bool any = count > 0;
    _prev->setOnPressed(any ? std::function<void()>([this] { step(-1); }) : nullptr);
    _next->setOnPressed(any ? std::function<void()>([this] { step(1); }) : nullptr);
    _replace->setOnPressed(any ? std::function<void()>([this] { replaceOne(); }) : nullptr);
    _replaceAll->setOnPressed(any ? std::function<void()>([this] { replaceEvery(); }) : nullptr);
}

QCoro::Task<void> EditorPanel::goToLine()
{
    QPointer<EditorPanel> self(this);
    const ET et(_language);
    kit::Field::Options options;
    options.hint = et.t(QStringLiteral("lineHint"));
    options.autofocus = true;
    auto *field = new kit::Field(options);
    field->setObjectName(QStringLiteral("editor-line-field"));
    field->setFixedWidth(280 + 2 * kit::FocusGlow::room);
    connect(field, &kit::Field::submitted, field, [field] { kit::closeDialogWith(field, field->text()); });
    auto *cancel = new kit::FlatButton(et.t(QStringLiteral("cancel")), nullptr);
    cancel->setObjectName(QStringLiteral("editor-line-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    auto *go = new kit::PrimaryButton(et.t(QStringLiteral("go")), nullptr);
    go->setObjectName(QStringLiteral("editor-line-go"));
    go->setOnPressed([go, field] { kit::closeDialogWith(go, field->text()); });
    auto *card = new kit::DialogCard(et.t(QStringLiteral("goToLine")), field, {cancel, go});
    card->setObjectName(QStringLiteral("editor-line-dialog"));
    auto opening = kit::openDialog(this, card);
    const std::optional<QVariant> answer = co_await std::move(opening);
    if (!self || !answer || !answer->isValid()) co_return;
    const std::optional<int> line = parsedLine(answer->toString());
    if (!line || _editor->session().state != EditState::ready) co_return;
    const int target = std::clamp(*line, 1, _code->lineCount());
    QTextCursor cursor(_editor->controller()->document());
    cursor.setPosition(_code->offsetOfLine(target));
    _code->setTextCursor(cursor);
    _code->setFocus();
    _code->reveal(cursor.position());
}

} // namespace editor
