#include "mobile/editor/page/PhoneEditorPage.h"

#include "app/editor/code/CodeColors.h"
#include "app/editor/code/CodeController.h"
#include "app/editor/code/CodeEditor.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/KitTexts.h"
#include "app/kit/T.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/ServerText.h"
#include "data/editor/EditorFlow.h"
#include "data/editor/Syntax.h"
#include "data/editor/TextDiff.h"
#include "l10n/EditorTexts.h"
#include "mobile/editor/page/EditorKeys.h"
#include "mobile/editor/versions/DiffPage.h"
#include "mobile/editor/versions/Spinner.h"
#include "mobile/editor/versions/VersionHistoryPage.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace mobile {

namespace {

// Material Icons code points.
constexpr char32_t moreIcon = 0xe5d3, findIcon = 0xe8b6, lineIcon = 0xe242, undoIcon = 0xe166, redoIcon = 0xe15a,
                   historyIcon = 0xe889, terminalIcon = 0xeb8e, blockedIcon = 0xe880, leftIcon = 0xe5c4,
                   rightIcon = 0xe5c8, upIcon = 0xe5d8, downIcon = 0xe5db, hideKeyboardIcon = 0xe31a, prevIcon = 0xe5ce,
                   nextIcon = 0xe5cf, replaceIcon = 0xe881, closeIcon = 0xe5c9;

QString clean(const QString &text) { return appdata::shownFromServer(text); }

// A strip on the page colour at an opacity, with a hairline separator at its top or bottom.
class Strip final : public QWidget {
public:
    Strip(bool lineAtTop, double opacity) : _top(lineAtTop), _opacity(opacity) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor fill = Ws::page.resolve(this);
        fill.setAlphaF(float(_opacity));
        p.fillRect(rect(), fill);
        p.setPen(QPen(Ws::separator.resolve(this), 0.5));
        const double y = _top ? 0.25 : height() - 0.25;
        p.drawLine(QPointF(0, y), QPointF(width(), y));
    }

private:
    bool _top;
    double _opacity;
};

// The way back: a back chevron (26) and "Files" (17), both in the accent colour.
class BackLink final : public PhonePress {
public:
    BackLink(const QString &label, std::function<void()> action)
        : PhonePress(QStringLiteral("editor-close")), _label(label)
    {
        setHighlight(false);
        setAccessibleName(label);
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    }
    QSize sizeHint() const override
    {
        return {std::max(44, 26 + QFontMetrics(Ws::body.font()).horizontalAdvance(_label) + 6), 44};
    }

protected:
    void paintContent(QPainter &p) override
    {
        QColor colour = Ws::accent.resolve(this);
        if (isDown()) colour.setAlphaF(0.55f);
        phoneicon::paint(p, phoneicon::chevronLeft, QRectF(-4, (height() - 26) / 2.0, 26, 26), 26, colour);
        p.setPen(colour);
        p.setFont(Ws::body.font());
        p.drawText(QRectF(22, 0, width() - 22, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
    }

private:
    QString _label;
};

// Save: "Save" (17 semibold) in the accent colour while it can act, else faint; a small spinner
// in its place while a save runs.
class SaveButton final : public PhonePress {
public:
    explicit SaveButton(const QString &label) : PhonePress(QStringLiteral("editor-save")), _label(label)
    {
        setHighlight(false);
        setAccessibleName(label);
        setMinimumSize(72, 44);
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            _angle = (_angle + 30) % 360;
            update();
        });
        timer->start(80);
    }
    void setBusy(bool busy)
    {
        _busy = busy;
        update();
    }
    bool busy() const { return _busy; }
    QSize sizeHint() const override { return {72, 44}; }

protected:
    void paintContent(QPainter &p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        if (_busy) {
            p.setPen(QPen(Ws::secondary.resolve(this), 2, Qt::SolidLine, Qt::RoundCap));
            const QPointF c = QRectF(rect()).center();
            p.drawArc(QRectF(c.x() - 10, c.y() - 10, 20, 20), -_angle * 16, 270 * 16);
            return;
        }
        QColor colour = isEnabled() ? Ws::accent.resolve(this) : Ws::tertiary.resolve(this);
        if (isDown()) colour.setAlphaF(0.55f);
        p.setPen(colour);
        p.setFont(Ws::body.font(600));
        p.drawText(rect(), Qt::AlignCenter, _label);
    }

private:
    QString _label;
    bool _busy = false;
    int _angle = 0;
};

// The find and replacement fields: monospace at 15, no frame of their own (the kit's field frame
// draws it), 10 of inner space at the sides and 8 above and below.
QLineEdit *findField(const QString &key, const QString &hint)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    QFont mono = kit::T::monoFont(15);
    mono.setStyleStrategy(QFont::PreferNoShaping);
    field->setFont(mono);
    field->setFrame(false);
    field->setTextMargins(10, 8, 10, 8);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    field->setStyleSheet(QStringLiteral("background: transparent;"));
    followRoles(field, {{QPalette::Text, Ws::label}, {QPalette::PlaceholderText, Ws::placeholder}});
    return field;
}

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

// The outermost navigator above a widget.
PhoneNavigator *outermostNavigator(const QWidget *context)
{
    PhoneNavigator *found = nullptr;
    for (PhoneNavigator *n = PhoneNavigator::of(context); n; n = PhoneNavigator::of(n)) found = n;
    if (!found)
        if (auto *self = qobject_cast<PhoneNavigator *>(const_cast<QWidget *>(context))) found = self;
    return found;
}

} // namespace

// Tells the one who waits for a page that it has closed, once the page's own destruction is over.
class PageClosedNote final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};

editor::CodeColors phoneCodeColors(const QWidget *context)
{
    return editor::CodeColors::fromPalette(Ws::isDark(context) ? kit::Palette::dark() : kit::Palette::light());
}

PhoneEditorPage::PhoneEditorPage(std::unique_ptr<editor::EditSession> session, uint64_t connection,
                                 std::function<void()> onSaved, std::function<void()> onEditInTerminal,
                                 QString language, QWidget *parent)
    : QWidget(parent), _session(std::move(session)), _connection(connection), _onSaved(std::move(onSaved)),
      _onEditInTerminal(std::move(onEditInTerminal)), _language(std::move(language)),
      _controller(new editor::CodeController(editor::langFor(_session->fileName()), this))
{
    setObjectName(QStringLiteral("editor-page"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _column->addWidget(buildTop());
    _column->addWidget(buildFindBar());

    auto *body = new QWidget;
    _body = new QStackedLayout(body);
    _body->addWidget(new PageSpinner(13, QStringLiteral("editor-loading")));
    _code = new editor::CodeEditor(_controller, codeKeys(), 13.5);
    _code->setObjectName(QStringLiteral("editor-text"));
    // The keyboard comes up only when the user taps into the text.
    _code->setFocusPolicy(Qt::ClickFocus);
    _body->addWidget(_code);
    _column->addWidget(body, 1);
    _column->addWidget(buildStatus());
    _column->addWidget(buildKeyBar());
    _keyboardRoom = new QWidget;
    _keyboardRoom->setFixedHeight(0);
    _column->addWidget(_keyboardRoom);

    QTextDocument *document = _controller->document();
    connect(document, &QTextDocument::contentsChanged, this, [this] { typed(); });
    connect(_code, &QPlainTextEdit::cursorPositionChanged, this, [this] { typed(); });
    connect(document, &QTextDocument::undoAvailable, this, [this] { refresh(); });
    connect(document, &QTextDocument::redoAvailable, this, [this] { refresh(); });
    connect(_session.get(), &editor::EditSession::changed, this, [this] { refresh(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { refresh(); });
    QInputMethod *input = QGuiApplication::inputMethod();
    connect(input, &QInputMethod::keyboardRectangleChanged, this,
            [this, input] { setKeyboardInset(input->isVisible() ? input->keyboardRectangle().height() : 0); });

    _hasText = _session->state == editor::EditState::ready;
    if (_hasText) take(_session->text);
    refresh();
    if (_session->state == editor::EditState::loading) load();
}

PhoneEditorPage::~PhoneEditorPage()
{
    _closing = true;
    if (_closedNote) QMetaObject::invokeMethod(_closedNote, &PageClosedNote::done, Qt::QueuedConnection);
    // The views first: they listen to the controller and the session.
    delete layout();
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

QCoro::Task<void> PhoneEditorPage::open(QWidget *context, ::files::EditTarget file, std::function<void()> afterSave,
                                        std::function<void()> toTerminal, bool rootNavigator)
{
    auto session = std::make_unique<editor::EditSession>(std::make_shared<editor::RemoteEditBackend>(file.connection),
                                                         file.path, file.production, file.hostId, file.serverLabel);
    PhoneNavigator *navigator = rootNavigator ? outermostNavigator(context) : PhoneNavigator::of(context);
    if (!navigator) navigator = outermostNavigator(context);
    if (!navigator) co_return;
    auto *page = new PhoneEditorPage(std::move(session), file.connection, std::move(afterSave), std::move(toTerminal),
                                     kit::textLanguageOf(context));
    navigator->push(page);
    co_await page->closing();
}

QCoro::Task<void> PhoneEditorPage::create(QWidget *context, ::files::EditTarget file, std::function<void()> afterSave,
                                          std::function<void()> toTerminal, bool rootNavigator)
{
    const qsizetype slash = file.path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : file.path.left(slash + 1);
    const QString name = file.path.mid(slash + 1);
    QPointer<QWidget> guard(context);
    auto backend = std::make_shared<editor::RemoteEditBackend>(file.connection);
    auto creating = editor::EditSession::create(backend, folder, name, file.production, file.hostId, file.serverLabel);
    std::unique_ptr<editor::EditSession> session = co_await std::move(creating);
    if (!guard) co_return;
    PhoneNavigator *navigator = rootNavigator ? outermostNavigator(guard) : PhoneNavigator::of(guard);
    if (!navigator) navigator = outermostNavigator(guard);
    if (!navigator) co_return;
    auto *page = new PhoneEditorPage(std::move(session), file.connection, std::move(afterSave), std::move(toTerminal),
                                     kit::textLanguageOf(guard));
    navigator->push(page);
    co_await page->closing();
}

QCoro::Task<void> PhoneEditorPage::closing()
{
    auto *note = new PageClosedNote;
    _closedNote = note;
    co_await qCoro(note, &PageClosedNote::done);
    note->deleteLater();
}

// ---- loading and the state shown ----

QCoro::Task<void> PhoneEditorPage::load()
{
    QPointer<PhoneEditorPage> self(this);
    auto loading = _session->load();
    co_await std::move(loading);
    if (!self) co_return;
    refresh();
}

void PhoneEditorPage::take(const QString &text)
{
    _controller->setLang(editor::langForContent(_session->fileName(), text.section(QLatin1Char('\n'), 0, 0)));
    _controller->setText(text);
    _code->setTextCursor(QTextCursor(_controller->document()));
}

bool PhoneEditorPage::dirty() const
{
    // The document's own mark first: comparing the whole text on every keystroke costs more.
    return _session->state == editor::EditState::ready && _controller->document()->isModified() &&
        _controller->text() != _session->text;
}

bool PhoneEditorPage::keyBarShown() const
{
    return _session->state == editor::EditState::ready && _code->hasFocus() && _keyboardInset > 0;
}

void PhoneEditorPage::setKeyboardInset(double inset)
{
    _keyboardInset = std::max(0.0, inset);
    refresh();
}

void PhoneEditorPage::typed()
{
    if (_findOpen) search(true);
    refresh();
}

void PhoneEditorPage::refresh()
{
    if (_closing) return;
    // Whenever the session holds a newly loaded text (a load, a reload, a restore that read the
    // file first), the editor takes it as the unchanged state.
    if (_session->state != editor::EditState::ready) _hasText = false;
    else if (!_hasText) {
        // Marked first: taking the text changes the document, which refreshes again.
        _hasText = true;
        take(_session->text);
    }
    const bool ready = _session->state == editor::EditState::ready;
    const int state = int(_session->state);
    if (state != _shownState) {
        _shownState = state;
        if (_blocked) {
            _body->removeWidget(_blocked);
            _blocked->deleteLater();
            _blocked = nullptr;
        }
        if (_session->state == editor::EditState::loading) {
            _body->setCurrentIndex(0);
        } else if (ready) {
            _body->setCurrentWidget(_code);
        } else {
            _blocked = blockedNotice();
            _body->addWidget(_blocked);
            _body->setCurrentWidget(_blocked);
            if (_findOpen) closeFind();
        }
    }
    const bool isDirty = dirty();
    _dirtyMark->setVisible(isDirty);
    _server->setVisible(!isDirty);
    auto *save = static_cast<SaveButton *>(_save);
    save->setBusy(_saving);
    save->setEnabled(ready && isDirty && !_saving);
    _findBar->setVisible(_findOpen && ready);
    _replaceRow->setVisible(_replaceOpen);
    const bool keys = keyBarShown();
    _status->setVisible(ready && !keys);
    _keyBar->setVisible(keys);
    _keyboardRoom->setFixedHeight(keys ? int(std::lround(_keyboardInset)) : 0);
    _undoKey->setOnTap(_controller->document()->isUndoAvailable() ? std::function<void()>([this] {
        Haptic::light();
        _code->undo();
    })
                                                                  : nullptr);
    refreshStatus();
}

void PhoneEditorPage::refreshStatus()
{
    const editor::ET et(_language);
    const auto [line, column] = _code->position(_code->textCursor().position());
    _caret->setText(
        et.t(QStringLiteral("lineCol"),
             {{QStringLiteral("line"), QString::number(line)}, {QStringLiteral("col"), QString::number(column)}}));
    _large->setVisible(_controller->lang() != editor::Lang::plain && !_controller->highlights());
    const editor::TextFormat format = _session->nextFormat;
    const QString encoding = format.encoding == editor::TextEncoding::latin1 ? QStringLiteral("ISO-8859-1")
        : format.bom                                                         ? QStringLiteral("UTF-8 BOM")
                                                                             : QStringLiteral("UTF-8");
    const QString ending = format.lineEnding == editor::LineEnding::crlf ? QStringLiteral("CRLF")
        : format.lineEnding == editor::LineEnding::mixed                 ? QStringLiteral("Mixed")
                                                                         : QStringLiteral("LF");
    _format->setText(encoding + QStringLiteral(" · ") + ending);
}

QWidget *PhoneEditorPage::blockedNotice()
{
    const editor::ET et(_language);
    const QString name = clean(_session->fileName());
    QString title, text;
    switch (_session->state) {
    case editor::EditState::notText:
        title = et.t(QStringLiteral("binaryTitle"));
        text = et.t(QStringLiteral("binaryText"), {{QStringLiteral("name"), name}});
        break;
    case editor::EditState::tooLarge:
        title = et.t(QStringLiteral("tooLargeTitle"));
        text = et.t(QStringLiteral("tooLargeText"),
                    {{QStringLiteral("name"), name}, {QStringLiteral("size"), editor::editorSize(_session->size)}});
        break;
    case editor::EditState::notAFile:
        title = et.t(QStringLiteral("binaryTitle"));
        text = et.t(QStringLiteral("notAFileText"), {{QStringLiteral("name"), name}});
        break;
    default: {
        title = et.t(QStringLiteral("openFailed"),
                     {{QStringLiteral("name"), name}, {QStringLiteral("error"), QString()}});
        static const QRegularExpression colonEnd(QStringLiteral(R"(:\s*$)"));
        title.remove(colonEnd);
        text = clean(_session->error.value_or(QString()));
        break;
    }
    }
    QPointer<PhoneEditorPage> self(this);
    auto *notice = new EmptyView(
        blockedIcon, title, text, et.t(QStringLiteral("close")),
        [self] {
            if (self) self->pop();
        },
        QStringLiteral("editor-blocked-close"));
    notice->setObjectName(QStringLiteral("editor-blocked"));
    return notice;
}

// ---- the bars ----

QWidget *PhoneEditorPage::buildTop()
{
    const editor::ET et(_language);
    auto *bar = new Strip(false, 0.92);
    bar->setObjectName(QStringLiteral("editor-top"));
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    row->addWidget(new BackLink(et.t(QStringLiteral("files")), [this] { close(); }));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addStretch(1);
    _title = new TextBlock(clean(_session->fileName()), Ws::body, Ws::label, 1, 600, Qt::AlignCenter);
    _title->setObjectName(QStringLiteral("editor-title"));
    names->addWidget(_title);
    _dirtyMark = new TextBlock(et.t(QStringLiteral("unsaved")), Ws::caption.sized(12), Ws::accent, 1, 600,
                               Qt::AlignCenter);
    _dirtyMark->setObjectName(QStringLiteral("editor-dirty"));
    names->addWidget(_dirtyMark);
    _server = new TextBlock(clean(_session->serverLabel), Ws::caption.sized(12), Ws::secondary, 1, 400,
                            Qt::AlignCenter);
    _server->setObjectName(QStringLiteral("editor-server"));
    names->addWidget(_server);
    names->addStretch(1);
    row->addLayout(names, 1);
    row->addWidget(new BarButton(
        moreIcon, et.t(QStringLiteral("more")), [this] { more(); }, std::nullopt, QStringLiteral("editor-more")));
    auto *saveButton = new SaveButton(et.t(QStringLiteral("save")));
    connect(saveButton, &QAbstractButton::clicked, this, [this] { save(); });
    _save = saveButton;
    row->addWidget(saveButton);
    return bar;
}

QWidget *PhoneEditorPage::buildStatus()
{
    const editor::ET et(_language);
    _status = new Strip(true, 1.0);
    _status->setObjectName(QStringLiteral("editor-status"));
    auto *row = new QHBoxLayout(_status);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(0);
    const TextStyle style = Ws::caption.sized(12);
    _caret = new TextBlock(QString(), style, Ws::secondary, 1);
    _caret->setObjectName(QStringLiteral("editor-caret"));
    row->addWidget(_caret);
    row->addStretch(1);
    _large = new TextBlock(et.t(QStringLiteral("plainLarge")), style, Ws::secondary, 1);
    _large->setObjectName(QStringLiteral("editor-large"));
    row->addWidget(_large);
    row->addSpacing(12);
    _format = new TextBlock(QString(), style, Ws::secondary, 1);
    _format->setObjectName(QStringLiteral("editor-format"));
    row->addWidget(_format);
    return _status;
}

QStringList PhoneEditorPage::keyIds() const
{
    QStringList ids;
    for (const QString &id : editorKeyIds(appdata::DevicePrefs::shared().keyBar))
        ids.append(appdata::BarKey::isSymbol(id) ? QStringLiteral("sym-") + appdata::BarKey::after(id) : id);
    return ids;
}

QWidget *PhoneEditorPage::buildKeyBar()
{
    _keyBar = new Strip(true, 0.90);
    _keyBar->setObjectName(QStringLiteral("editor-key-bar"));
    _keyBar->setFixedHeight(48);
    auto *row = new QHBoxLayout(_keyBar);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("editor-key-row"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // The bar's own translucent fill shows through the row.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _keyRow = new QWidget;
    scroll->setWidget(_keyRow);
    row->addWidget(scroll, 1);
    rebuildKeys();
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, [this] { rebuildKeys(); });

    auto *separator = new Strip(false, 0.0);
    separator->setFixedSize(1, 28);
    separator->setStyleSheet(QString());
    row->addWidget(separator, 0, Qt::AlignVCenter);
    const editor::ET et(_language);
    EditorBarKey::Parts undo;
    undo.id = QStringLiteral("undo");
    undo.icon = undoIcon;
    undo.semanticLabel = et.t(QStringLiteral("undo"));
    undo.plain = true;
    _undoKey = new EditorBarKey(undo);
    row->addWidget(_undoKey);
    EditorBarKey::Parts hide;
    hide.id = QStringLiteral("keyboard");
    hide.icon = hideKeyboardIcon;
    hide.semanticLabel = et.t(QStringLiteral("hideKeyboard"));
    hide.plain = true;
    hide.onTap = [this] {
        Haptic::light();
        _code->clearFocus();
    };
    row->addWidget(new EditorBarKey(hide));
    _keyBar->hide();
    return _keyBar;
}

void PhoneEditorPage::rebuildKeys()
{
    delete _keyRow->layout();
    qDeleteAll(_keyRow->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    auto *row = new QHBoxLayout(_keyRow);
    row->setContentsMargins(5, 0, 10, 0);
    row->setSpacing(0);
    const editor::ET et(_language);
    QPointer<PhoneEditorPage> self(this);
    auto act = [self](std::function<void(PhoneEditorPage &)> f) {
        return [self, f] {
            Haptic::light();
            if (self && self->_session->state == editor::EditState::ready) f(*self);
        };
    };
    for (const QString &id : editorKeyIds(appdata::DevicePrefs::shared().keyBar)) {
        EditorBarKey::Parts key;
        key.id = id;
        if (appdata::BarKey::isSymbol(id)) {
            const QString symbol = appdata::BarKey::after(id);
            key.id = QStringLiteral("sym-") + symbol;
            key.label = symbol;
            key.mono = true;
            key.onTap = act([symbol](PhoneEditorPage &page) { page._code->insert(symbol); });
        } else if (id == QLatin1String("tab")) {
            key.label = QStringLiteral("Tab");
            key.onTap = act([](PhoneEditorPage &page) {
                page._code->insert(editor::indentUnit(page._controller->text(), page._controller->lang()));
            });
        } else if (id == QLatin1String("esc")) {
            key.label = QStringLiteral("Esc");
            key.onTap = [self] {
                Haptic::light();
                if (self) self->escape();
            };
        } else if (id == QLatin1String("home") || id == QLatin1String("end")) {
            const bool end = id == QLatin1String("end");
            key.label = end ? QStringLiteral("End") : QStringLiteral("Home");
            key.onTap = act([end](PhoneEditorPage &page) { page._code->lineEdge(end); });
        } else {
            const int dx = id == QLatin1String("left") ? -1 : id == QLatin1String("right") ? 1 : 0;
            const int dy = id == QLatin1String("up") ? -1 : id == QLatin1String("down") ? 1 : 0;
            key.icon = dx < 0 ? leftIcon : dx > 0 ? rightIcon : dy < 0 ? upIcon : downIcon;
            key.semanticLabel = id;
            key.onTap = act([dx, dy](PhoneEditorPage &page) { page._code->moveCursor(dx, dy); });
        }
        row->addWidget(new EditorBarKey(std::move(key)));
    }
    row->addStretch(1);
}

void PhoneEditorPage::escape()
{
    if (_findOpen) closeFind();
    else _code->clearFocus();
}

editor::CodeEditorKeys PhoneEditorPage::codeKeys() const
{
    auto *self = const_cast<PhoneEditorPage *>(this);
    editor::CodeEditorKeys keys;
    keys.onSave = [self] { self->save(); };
    keys.onFind = [self] { self->openFind(); };
    keys.onFindNext = [self](bool) { self->step(1); };
    keys.onGoToLine = [self] { self->goToLine(); };
    if (_findOpen) keys.onEscape = [self] { self->closeFind(); };
    return keys;
}

void PhoneEditorPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ws::cell.resolve(this));
}

void PhoneEditorPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The phone's brightness is the one of the frame the page now lies in.
    _code->setColors(phoneCodeColors(this));
}

void PhoneEditorPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        if (_code) _code->setColors(phoneCodeColors(this));
}

void PhoneEditorPage::keyPressEvent(QKeyEvent *event)
{
    // The system's back: a changed file asks first, as the Files button does.
    if (event->key() == Qt::Key_Back) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- saving, leaving, More ----

QCoro::Task<void> PhoneEditorPage::save()
{
    if (_saving || _session->state != editor::EditState::ready) co_return;
    QPointer<PhoneEditorPage> self(this);
    _saving = true;
    refresh();
    const QString text = _controller->text();
    std::function<QCoro::Task<void>()> reloadAction = [self]() -> QCoro::Task<void> {
        if (!self) co_return;
        auto loading = self->load();
        co_await std::move(loading);
    };
    // Held here: the file page reloads its listing after a save even when this page closed meanwhile.
    const std::function<void()> onSaved = _onSaved;
    auto flow = editor::saveWithQuestions(*_session, text, *this, reloadAction);
    const editor::SaveEnd end = co_await std::move(flow);
    if (end == editor::SaveEnd::saved) {
        Haptic::success();
        if (onSaved) onSaved();
    }
    if (!self) co_return;
    _saving = false;
    // The saved text is the unchanged state; the undo history stays, and undoing past the save
    // marks the file changed again.
    if (!dirty()) _controller->document()->setModified(false);
    refresh();
}

QCoro::Task<void> PhoneEditorPage::close()
{
    QPointer<PhoneEditorPage> self(this);
    if (dirty()) {
        const editor::ET et(_language);
        const QString title = et.t(QStringLiteral("closeTitle"),
                                   {{QStringLiteral("name"), clean(_session->fileName())}});
        const QString text = et.t(QStringLiteral("closeText"));
        const QList<editor::EditorChoice> choices{
            editor::EditorChoice::cancel(),
            {QStringLiteral("discard"), et.t(QStringLiteral("discard")), false, true},
            {QStringLiteral("save"), et.t(QStringLiteral("save")), true, false}};
        const std::optional<QString> answer = co_await choose(title, text, choices);
        if (!self) co_return;
        if (answer == QStringLiteral("save")) {
            auto saving = save();
            co_await std::move(saving);
            if (!self || dirty()) co_return;
        } else if (answer != QStringLiteral("discard")) {
            co_return;
        }
    }
    if (self) pop();
}

void PhoneEditorPage::pop()
{
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (navigator && navigator->top() == this) navigator->pop();
    else deleteLater();
}

QCoro::Task<void> PhoneEditorPage::more()
{
    const editor::ET et(_language);
    const bool ready = _session->state == editor::EditState::ready;
    QTextDocument *document = _controller->document();
    std::vector<SheetAction> actions;
    auto add = [&](const QString &key, const QString &label, char32_t icon) {
        SheetAction action;
        action.label = label;
        action.value = key;
        action.key = QStringLiteral("editor-more-") + key;
        action.icon = icon;
        actions.push_back(action);
    };
    if (ready) {
        add(QStringLiteral("find"), et.t(QStringLiteral("find")), findIcon);
        add(QStringLiteral("line"), et.t(QStringLiteral("goToLine")), lineIcon);
        if (document->isUndoAvailable()) add(QStringLiteral("undo"), et.t(QStringLiteral("undo")), undoIcon);
        if (document->isRedoAvailable()) add(QStringLiteral("redo"), et.t(QStringLiteral("redo")), redoIcon);
    }
    add(QStringLiteral("history"), et.t(QStringLiteral("history")), historyIcon);
    if (_onEditInTerminal)
        add(QStringLiteral("terminal"),
            et.t(QStringLiteral("editInTerminal"),
                 {{QStringLiteral("editor"), appdata::DevicePrefs::shared().terminalEditor}}),
            terminalIcon);
    QPointer<PhoneEditorPage> self(this);
    const QString title = clean(_session->fileName());
    const QString message = clean(_session->serverLabel + QStringLiteral(": ") + _session->path);
    const QVariant answer = co_await PhoneDialogs::chooseAction(this, std::move(actions), title, message);
    if (!self || !answer.isValid()) co_return;
    const QString chosen = answer.toString();
    if (chosen == QLatin1String("find")) openFind();
    else if (chosen == QLatin1String("line")) goToLine();
    else if (chosen == QLatin1String("undo")) _code->undo();
    else if (chosen == QLatin1String("redo")) _code->redo();
    else if (chosen == QLatin1String("history")) history();
    else if (chosen == QLatin1String("terminal") && _onEditInTerminal) _onEditInTerminal();
}

QCoro::Task<void> PhoneEditorPage::history()
{
    QPointer<PhoneEditorPage> self(this);
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator) co_return;
    auto running = VersionHistoryPage::open(*navigator, *_session, _controller->text(), _session->fileName(),
                                            _language);
    const std::optional<editor::FileVersion> version = co_await std::move(running);
    if (!self || !version) co_return;
    const editor::ET et(_language);
    const QString title = et.t(QStringLiteral("restoreTitle"));
    const QString text = et.t(QStringLiteral("restoreText"),
                              {{QStringLiteral("path"), clean(_session->path)},
                               {QStringLiteral("server"), clean(_session->serverLabel)},
                               {QStringLiteral("when"), editor::versionWhen(_language, version->time)}});
    const QList<editor::EditorChoice> choices{
        editor::EditorChoice::cancel(), {QStringLiteral("restore"), et.t(QStringLiteral("restore")), true, false}};
    const std::optional<QString> answer = co_await choose(title, text, choices);
    if (!self || answer != QStringLiteral("restore")) co_return;
    _saving = true;
    refresh();
    std::function<QCoro::Task<void>()> reloadAction = [self]() -> QCoro::Task<void> {
        if (!self) co_return;
        auto loading = self->load();
        co_await std::move(loading);
    };
    const std::function<void()> onSaved = _onSaved;
    auto flow = editor::saveWithQuestions(*_session, _controller->text(), *this, reloadAction, true, version);
    const editor::SaveEnd end = co_await std::move(flow);
    if (end == editor::SaveEnd::saved) {
        if (self && _session->state == editor::EditState::ready) {
            _hasText = true;
            take(_session->text);
        }
        if (onSaved) onSaved();
    }
    if (!self) co_return;
    _saving = false;
    refresh();
}

// ---- the flow's screen ----

void PhoneEditorPage::toast(const QString &text)
{
    if (_closing) return;
    ToastRequest request;
    request.text = text;
    PhoneToast::show(this, request);
}

QCoro::Task<::files::AccountNames> PhoneEditorPage::names()
{
    auto loading = ::files::loadAccountNames(std::optional<uint64_t>(_connection));
    co_return co_await std::move(loading);
}

QCoro::Task<std::optional<QString>> PhoneEditorPage::choose(QString title, QString text,
                                                            QList<editor::EditorChoice> choices)
{
    Haptic::warning();
    const editor::ET et(_language);
    std::vector<AlertAction> actions;
    bool cancel = false;
    for (auto it = choices.crbegin(); it != choices.crend(); ++it) {
        if (it->id == QLatin1String("cancel")) {
            cancel = true;
            continue;
        }
        actions.push_back(AlertAction::closingWith(it->label, it->id, QStringLiteral("editor-choice-") + it->id,
                                                   it->primary && !it->danger, it->danger));
    }
    if (cancel)
        actions.push_back(AlertAction::closingWith(et.t(QStringLiteral("cancel")), QStringLiteral("cancel"),
                                                   QStringLiteral("editor-choice-cancel")));
    auto *alert = new AlertBox(title, text, std::move(actions));
    alert->setObjectName(QStringLiteral("editor-choice"));
    // Not guarded: the flow's questions follow one another and a restore asks while History closes.
    const QVariant answer = co_await PhoneDialogs::openAlert(this, alert, false, false);
    if (!answer.isValid()) co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<void> PhoneEditorPage::compare(QString newText, QString newLabel, QString oldText, QString oldLabel,
                                           QString title)
{
    QPointer<PhoneEditorPage> self(this);
    editor::LineDiff diff = co_await editor::compareLinesAway(oldText, newText);
    if (!self) co_return;
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator) co_return;
    auto showing = DiffPage::open(*navigator, title, oldLabel + QStringLiteral("  →  ") + newLabel,
                                  editor::diffHunks(diff.lines), _language);
    co_await std::move(showing);
}

QCoro::Task<bool> PhoneEditorPage::confirmProduction(QString title, QString path, QString detail, QString confirmLabel)
{
    auto asking = PhoneDialogs::askBeforeInput(this, title, path, QStringList{detail}, confirmLabel);
    co_return co_await std::move(asking);
}

// ---- find, replace and go to line ----

QWidget *PhoneEditorPage::buildFindBar()
{
    const editor::ET et(_language);
    _findBar = new Strip(false, 1.0);
    _findBar->setObjectName(QStringLiteral("editor-find-bar"));
    auto *column = new QVBoxLayout(_findBar);
    column->setContentsMargins(12, 8, 6, 8);
    column->setSpacing(8);
    auto *first = new QHBoxLayout;
    first->setSpacing(0);
    _findField = findField(QStringLiteral("editor-find-field"), et.t(QStringLiteral("findHint")));
    connect(_findField, &QLineEdit::textEdited, this, [this] { search(); });
    connect(_findField, &QLineEdit::returnPressed, this, [this] { step(1); });
    first->addWidget(new FieldFrame(_findField), 1);
    first->addSpacing(6);
    _findCount = new TextBlock(QString(), Ws::caption.sized(12), Ws::secondary, 1, 400, Qt::AlignCenter);
    _findCount->setObjectName(QStringLiteral("editor-find-count"));
    _findCount->setMinimumWidth(44);
    _findCount->setMaximumWidth(74);
    first->addWidget(_findCount);
    auto iconButton = [](char32_t icon, const QString &label, const QString &key, std::function<void()> action) {
        auto *button = new BarButton(icon, label, std::move(action), std::nullopt, key);
        button->setFixedSize(40, 40);
        return button;
    };
    _prev = iconButton(prevIcon, et.t(QStringLiteral("previous")), QStringLiteral("editor-find-prev"),
                       [this] { step(-1); });
    _next = iconButton(nextIcon, et.t(QStringLiteral("next")), QStringLiteral("editor-find-next"), [this] { step(1); });
    first->addWidget(_prev);
    first->addWidget(_next);
    first->addWidget(
        iconButton(replaceIcon, et.t(QStringLiteral("replace")), QStringLiteral("editor-replace-toggle"), [this] {
            _replaceOpen = !_replaceOpen;
            refresh();
        }));
    first->addWidget(iconButton(closeIcon, et.t(QStringLiteral("close")), QStringLiteral("editor-find-close"),
                                [this] { closeFind(); }));
    column->addLayout(first);

    _replaceRow = new QWidget;
    auto *second = new QHBoxLayout(_replaceRow);
    second->setContentsMargins(0, 0, 6, 0);
    second->setSpacing(0);
    _replaceField = findField(QStringLiteral("editor-replace-field"), et.t(QStringLiteral("replaceHint")));
    second->addWidget(new FieldFrame(_replaceField), 1);
    second->addSpacing(8);
    _replaceOne = replaceButton(false, false);
    second->addWidget(_replaceOne);
    second->addSpacing(6);
    _replaceAll = replaceButton(true, false);
    second->addWidget(_replaceAll);
    column->addWidget(_replaceRow);
    _replaceRow->hide();
    _findBar->hide();
    refreshFindCount();
    return _findBar;
}

PhoneButton *PhoneEditorPage::replaceButton(bool all, bool enabled)
{
    const editor::ET et(_language);
    PhoneButton::Options options;
    options.kind = PhoneButtonKind::tinted;
    options.height = 38;
    options.expand = false;
    options.padding = QMargins(12, 0, 12, 0);
    options.key = all ? QStringLiteral("editor-replace-all") : QStringLiteral("editor-replace-one");
    std::function<void()> action;
    if (enabled) action = all ? std::function<void()>([this] { replaceEvery(); }) : [this] { replaceOne(); };
    return new PhoneButton(et.t(all ? QStringLiteral("replaceAll") : QStringLiteral("replace")), std::move(action),
                           options);
}

void PhoneEditorPage::openFind()
{
    const QTextCursor cursor = _code->textCursor();
    const QString selected = cursor.selectedText();
    if (cursor.hasSelection() && !selected.contains(QChar::ParagraphSeparator)) _findField->setText(selected);
    _findOpen = true;
    _code->setKeys(codeKeys());
    refresh();
    search();
    QPointer<PhoneEditorPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_findOpen) self->_findField->setFocus();
    });
}

void PhoneEditorPage::closeFind()
{
    _findOpen = false;
    _replaceOpen = false;
    _code->setKeys(codeKeys());
    _controller->setMatches({}, -1);
    refreshFindCount();
    refresh();
}

void PhoneEditorPage::search(bool keep)
{
    _code->findMatches(_findField->text(), keep);
    refreshFindCount();
}

void PhoneEditorPage::step(int delta)
{
    if (_controller->matches().isEmpty()) {
        search();
        return;
    }
    Haptic::select();
    _code->stepMatch(delta);
    refreshFindCount();
}

void PhoneEditorPage::replaceOne()
{
    if (!_code->replaceCurrentMatch(_replaceField->text())) {
        step(1);
        return;
    }
    search(true);
    if (!_controller->matches().isEmpty()) step(0);
}

void PhoneEditorPage::replaceEvery()
{
    if (_code->replaceEveryMatch(_findField->text(), _replaceField->text()) > 0) search(true);
}

void PhoneEditorPage::refreshFindCount()
{
    const editor::ET et(_language);
    const int count = int(_controller->matches().size());
    if (_findField->text().isEmpty()) _findCount->setText(QString());
    else if (count == 0) _findCount->setText(et.t(QStringLiteral("noMatches")));
    else
        _findCount->setText(et.t(QStringLiteral("matchCount"),
                                 {{QStringLiteral("i"), QString::number(_controller->current() + 1)},
                                  {QStringLiteral("n"), QString::number(count)}}));
    const bool any = count > 0;
    _prev->setEnabled(any);
    _next->setEnabled(any);
    // The kit's phone button is disabled by having no action: made again when that changes.
    if (_replaceOne->actionable() != any) {
        auto *layout = static_cast<QHBoxLayout *>(_replaceRow->layout());
        for (PhoneButton **button : {&_replaceOne, &_replaceAll}) {
            PhoneButton *fresh = replaceButton(button == &_replaceAll, any);
            delete layout->replaceWidget(*button, fresh);
            (*button)->hide();
            (*button)->deleteLater();
            *button = fresh;
        }
    }
}

QCoro::Task<void> PhoneEditorPage::goToLine()
{
    QPointer<PhoneEditorPage> self(this);
    const editor::ET et(_language);
    const QString title = et.t(QStringLiteral("goToLine")), hint = et.t(QStringLiteral("lineHint")),
                  accept = et.t(QStringLiteral("go"));
    const std::optional<QString> answer = co_await PhoneDialogs::askText(this, title, hint, QString(), accept);
    if (!self || !answer) co_return;
    const std::optional<int> line = parsedLine(*answer);
    if (!line || _session->state != editor::EditState::ready) co_return;
    const int target = std::clamp(*line, 1, _code->lineCount());
    QTextCursor cursor(_controller->document());
    cursor.setPosition(_code->offsetOfLine(target));
    _code->setTextCursor(cursor);
    _code->setFocus();
    _code->reveal(cursor.position());
}

} // namespace mobile

#include "PhoneEditorPage.moc"
