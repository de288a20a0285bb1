#include "app/files/actions/SftpPaneBars.h"

#include "app/files/actions/FileListTexts.h"
#include "app/files/actions/FileRowsView.h"
#include "app/files/actions/SftpPane.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "data/vault/Host.h"
#include "l10n/EditorTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace files {

namespace {

using kit::T;

constexpr char32_t laptopIcon = 0xe31e;
constexpr char32_t emptyFolderGlyph = 0xe2c7;
constexpr char32_t newFolderIcon = 0xe2cc;
constexpr char32_t newFileIcon = 0xe89c;
constexpr char32_t refreshIcon = 0xe5d5;
constexpr char32_t moreIcon = 0xe5d3;
constexpr char32_t upIcon = 0xe5d8;
constexpr char32_t rightIcon = 0xe5c8;
constexpr char32_t leftIcon = 0xe5c4;
constexpr char32_t arrowUp = 0xe5d8;
constexpr char32_t arrowDown = 0xe5db;

// A band of the pane with a line under it.
class Band final : public QWidget {
public:
    Band(int height, bool lineBelow) : _lineBelow(lineBelow) { setFixedHeight(height); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (_lineBelow) painter.fillRect(QRect(0, height() - 1, width(), 1), T::line());
    }

private:
    bool _lineBelow;
};

// The drop overlay: tinted and edged with the accent, a card with the upload glyph and its text;
// pointer events pass through it.
class DropOverlay final : public QWidget {
public:
    DropOverlay(const QString &text, QWidget *parent) : QWidget(parent), _text(text)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("sftp-drop-target"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = T::amber();
        wash.setAlphaF(0.08);
        painter.setBrush(wash);
        painter.setPen(QPen(T::amber(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
        const QFont font = T::font(13, 600);
        const int textWidth = QFontMetrics(font).horizontalAdvance(_text);
        const QRectF card(width() / 2.0 - (textWidth + 80) / 2.0, height() / 2.0 - 28, textWidth + 80, 56);
        painter.setPen(QPen(T::lineStrong(), 1));
        painter.setBrush(T::raised());
        painter.drawRoundedRect(card, 12, 12);
        kit::AnyIcon::paint(painter, kit::QvGlyph::upload, QRectF(card.left() + 18, card.center().y() - 10, 20, 20),
                            T::amber());
        painter.setFont(font);
        painter.setPen(T::text());
        painter.drawText(card.adjusted(48, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, _text);
    }

private:
    QString _text;
};

kit::FlatButton *iconButton(char32_t icon, const QString &tip, const QString &key)
{
    kit::FlatButton::Options options;
    options.icon = kit::AnyIcon::Source(icon);
    options.height = 28;
    auto *button = new kit::FlatButton(QString(), nullptr, options);
    button->setToolTip(tip);
    button->setSemanticLabel(tip);
    button->setObjectName(key);
    return button;
}

kit::FlatButton *textButton(const QString &label, const QString &key, std::optional<kit::AnyIcon::Source> icon = {})
{
    kit::FlatButton::Options options;
    options.icon = std::move(icon);
    options.height = 28;
    auto *button = new kit::FlatButton(label, nullptr, options);
    button->setObjectName(key);
    return button;
}

void enable(kit::FlatButton *button, bool on, std::function<void()> action)
{
    button->setOnPressed(on ? std::move(action) : nullptr);
}

// A column title that sorts when pressed.
class SortTitle final : public QObject {
public:
    SortTitle(kit::KitLabel *label, std::function<void()> pressed) : QObject(label), _pressed(std::move(pressed))
    {
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            _pressed();
            return true;
        }
        return false;
    }

private:
    std::function<void()> _pressed;
};

} // namespace

SftpPaneBars::SftpPaneBars(SftpPane &pane) : QObject(&pane), _pane(pane), _language(pane.filesLanguage())
{
    const FileListTexts texts(_language);
    _column = new QVBoxLayout(&pane);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _column->addWidget(topBar());
    _column->addWidget(pathBar());

    _busy = new QProgressBar;
    _busy->setObjectName(QStringLiteral("sftp-busy"));
    _busy->setRange(0, 0);
    _busy->setTextVisible(false);
    _busy->setFixedHeight(2);
    _column->addWidget(_busy);

    _error = new QLabel;
    _error->setObjectName(QStringLiteral("sftp-error"));
    _error->setWordWrap(true);
    _error->setFont(T::font(12));
    _error->setContentsMargins(12, 6, 12, 6);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _column->addWidget(_error);

    _column->addWidget(header());

    _area = new QStackedWidget;
    _noServer = new kit::EmptyState(kit::QvGlyph::files, texts.t(QStringLiteral("noServer")),
                                    texts.t(QStringLiteral("noServerText")));
    _noServer->setObjectName(QStringLiteral("sftp-no-server"));
    _empty = new kit::EmptyState(kit::AnyIcon::Source(emptyFolderGlyph), texts.t(QStringLiteral("emptyFolder")),
                                 texts.t(QStringLiteral("emptyFolderText")));
    _empty->setObjectName(QStringLiteral("sftp-empty"));
    _noMatch = new kit::EmptyState(kit::AnyIcon::Source(kit::icons::search), texts.t(QStringLiteral("noMatch")),
                                   texts.t(QStringLiteral("noMatchText")));
    _noMatch->setObjectName(QStringLiteral("sftp-no-match"));
    _area->addWidget(_noServer);
    _area->addWidget(pane.rows());
    _area->addWidget(_empty);
    _area->addWidget(_noMatch);
    // Presses on the empty states reach the stack: there a secondary click opens the folder menu
    // as on the rows' empty space.
    pane.folderMenuArea(_area, [this] { return _pane.folder().has_value() && _area->currentWidget() != _noServer; });
    _column->addWidget(_area, 1);

    _column->addWidget(footer());

    _overlay = new DropOverlay(texts.t(QStringLiteral("dropHere")), &pane);
    _overlay->hide();
}

QWidget *SftpPaneBars::topBar()
{
    const FileListTexts texts(_language);
    _top = new Band(52, true);
    auto *row = new QHBoxLayout(_top);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(4);
    _side = textButton(QString(), QStringLiteral("sftp-server-picker"));
    _side->setToolTip(texts.t(QStringLiteral("chooseServer")));
    _side->setOnPressed([this] { _pane.chooseSide(); });
    _sidePicker = _side;
    row->addWidget(_side);
    row->addStretch(1);
    _newFile = textButton(editor::ET(_language).t(QStringLiteral("newFile")), QStringLiteral("sftp-new-file"),
                          kit::AnyIcon::Source(newFileIcon));
    _newFolder = textButton(texts.t(QStringLiteral("newFolder")), QStringLiteral("sftp-new-folder"),
                            kit::AnyIcon::Source(newFolderIcon));
    _hidden = iconButton(kit::icons::visibilityOff, texts.t(QStringLiteral("showHidden")),
                         QStringLiteral("sftp-hidden"));
    _refresh = iconButton(refreshIcon, texts.t(QStringLiteral("refreshKeys")), QStringLiteral("sftp-refresh"));
    _actions = iconButton(moreIcon, texts.t(QStringLiteral("more")), QStringLiteral("sftp-actions"));
    const QString copyLabel = texts.t(_pane.isLeft() ? QStringLiteral("copyToRight") : QStringLiteral("copyToLeft"));
    _copyWide = textButton(copyLabel, QStringLiteral("sftp-copy-across"));
    _copyIcon = iconButton(_pane.isLeft() ? rightIcon : leftIcon, copyLabel, QStringLiteral("sftp-copy-across-icon"));
    for (QWidget *w :
         std::initializer_list<QWidget *>{_newFile, _newFolder, _hidden, _refresh, _actions, _copyWide, _copyIcon})
        row->addWidget(w);
    return _top;
}

QWidget *SftpPaneBars::pathBar()
{
    const FileListTexts texts(_language);
    auto *bar = new Band(38, true);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    _up = iconButton(upIcon, texts.t(QStringLiteral("back")), QStringLiteral("sftp-up"));
    row->addWidget(_up);
    _path = new QLineEdit;
    _path->setObjectName(QStringLiteral("sftp-path"));
    _path->setFont(T::monoFont(12));
    _path->setInputMethodHints(kit::plainInputHints(false));
    _path->setFrame(false);
    _path->setFixedHeight(26);
    QObject::connect(_path, &QLineEdit::returnPressed, this, [this] {
        const QString typed = _path->text().trimmed();
        if (!typed.isEmpty()) _pane.go(typed);
    });
    row->addWidget(_path, 1);
    kit::Field::Options options;
    options.hint = texts.t(QStringLiteral("filter"));
    options.prefixIcon = kit::AnyIcon::Source(kit::icons::search);
    _filter = new kit::Field(options);
    _filter->setObjectName(QStringLiteral("sftp-filter"));
    _filter->setFixedWidth(130);
    QObject::connect(_filter, &kit::Field::changed, this, [this](const QString &text) { _pane.setFilter(text); });
    row->addWidget(_filter);
    return bar;
}

QWidget *SftpPaneBars::header()
{
    const FileListTexts texts(_language);
    _header = new Band(26, true);
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(FileRowsView::inset + FileRowsView::iconWidth, 0, FileRowsView::inset, 0);
    row->setSpacing(0);
    auto title = [&](const QString &key, SftpSort sort, const QString &name) {
        auto *label = new kit::KitLabel(texts.t(key), T::font(11.5), &T::textMuted);
        label->setObjectName(QStringLiteral("sftp-sort-") + name);
        new SortTitle(label, [this, sort] { _pane.sortBy(sort); });
        return label;
    };
    _sortName = title(QStringLiteral("name"), SftpSort::name, QStringLiteral("name"));
    _sortDate = title(QStringLiteral("date"), SftpSort::date, QStringLiteral("date"));
    _sortSize = title(QStringLiteral("size"), SftpSort::size, QStringLiteral("size"));
    _sortDate->setFixedWidth(FileRowsView::dateWidth);
    _sortDate->setContentsMargins(12, 0, 0, 0);
    _sortSize->setFixedWidth(FileRowsView::sizeWidth);
    _sortSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(_sortName, 1);
    row->addWidget(_sortDate);
    row->addWidget(_sortSize);
    return _header;
}

QWidget *SftpPaneBars::footer()
{
    const FileListTexts texts(_language);
    _footer = new Band(26, false);
    auto *row = new QHBoxLayout(_footer);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(6);
    _count = new kit::KitLabel(QString(), T::font(11), &T::textMuted);
    _count->setObjectName(QStringLiteral("sftp-count"));
    row->addWidget(_count);
    row->addStretch(1);
    _chmod = textButton(texts.t(QStringLiteral("editPermissions")), QStringLiteral("sftp-chmod-selected"));
    _chmod->setFixedHeight(22);
    _selectAll = textButton(texts.t(QStringLiteral("selectAll")), QStringLiteral("sftp-select-all"));
    _selectAll->setFixedHeight(22);
    row->addWidget(_chmod);
    row->addWidget(_selectAll);
    return _footer;
}

void SftpPaneBars::placeChangeBar(QWidget *bar) { _column->insertWidget(_column->indexOf(_footer), bar); }

void SftpPaneBars::showPath(const QString &folder) { _path->setText(folder); }

void SftpPaneBars::resized()
{
    _overlay->setGeometry(_pane.rect());
    _filter->setFixedWidth(_pane.narrow() ? 84 : 130);
    _sortDate->setVisible(!_pane.narrow());
    refresh();
}

void SftpPaneBars::refresh()
{
    const FileListTexts texts(_language);
    const bool hasFolder = _pane.folder().has_value();
    const bool local = _pane.isLocal();
    const std::shared_ptr<vault::Host> host = _pane.filesHost();
    const char32_t sideIcon = local ? laptopIcon : 0;
    if (local)
        _side->setLabel(texts.t(QStringLiteral("thisComputer")) + QStringLiteral("  ▾"),
                        kit::AnyIcon::Source(sideIcon));
    else if (host)
        _side->setLabel(host->title(_language) + QStringLiteral("  ▾"), kit::AnyIcon::Source(kit::QvGlyph::server));
    else
        _side->setLabel(texts.t(QStringLiteral("chooseServer")) + QStringLiteral("  ▾"),
                        kit::AnyIcon::Source(kit::QvGlyph::server));

    _newFile->setVisible(!local);
    enable(_newFile, hasFolder, [this] { _pane.newFile(); });
    enable(_newFolder, hasFolder, [this] { _pane.newFolder(); });
    _hidden->setLabel(QString(),
                      kit::AnyIcon::Source(_pane.showHidden() ? kit::icons::visibility : kit::icons::visibilityOff));
    const QString hiddenTip = texts.t(_pane.showHidden() ? QStringLiteral("hideHidden") : QStringLiteral("showHidden"));
    _hidden->setToolTip(hiddenTip);
    _hidden->setSemanticLabel(hiddenTip);
    _hidden->setOnPressed([this] { _pane.setShowHidden(!_pane.showHidden()); });
    enable(_refresh, hasFolder, [this] { _pane.refreshFiles(); });
    enable(_actions, hasFolder, [this] { _pane.showActionsMenu(_actions); });
    const bool wide = _top->contentsRect().width() - 20 >= 440;
    _copyWide->setVisible(wide);
    _copyIcon->setVisible(!wide);
    const bool canCopy = !_pane.fileSelection().isEmpty();
    for (kit::FlatButton *b : {_copyWide, _copyIcon})
        enable(b, canCopy, [this] {
            if (_pane._copyAcross) _pane._copyAcross();
        });

    enable(_up, hasFolder, [this] { _pane.up(); });
    _path->setEnabled(hasFolder);
    kit::followTokens(_path, {{QPalette::Base, &T::field}, {QPalette::Text, &T::text}});
    _filter->setEnabled(true);

    _busy->setVisible(_pane.busy());
    const std::optional<QString> error = _pane.error();
    _error->setVisible(error.has_value());
    if (error) {
        kit::followTokens(_error, {{QPalette::WindowText, &T::danger}});
        // At most three lines.
        const QFontMetrics metrics(_error->font());
        _error->setMaximumHeight(metrics.lineSpacing() * 3 + 12);
        _error->setText(metrics.elidedText(*error, Qt::ElideRight, std::max(1, _pane.width() - 24) * 3));
    }

    _header->setVisible(hasFolder);
    auto mark = [&](kit::KitLabel *label, SftpSort sort, const QString &key) {
        const bool on = _pane.sort() == sort;
        QString text = texts.t(key);
        if (on) text += _pane.ascending() ? QStringLiteral(" ↑") : QStringLiteral(" ↓");
        label->setText(text);
        label->setFont(T::font(11.5, on ? 700 : 400));
    };
    mark(_sortName, SftpSort::name, QStringLiteral("name"));
    mark(_sortDate, SftpSort::date, QStringLiteral("date"));
    mark(_sortSize, SftpSort::size, QStringLiteral("size"));

    if (!hasFolder && !_pane.busy()) _area->setCurrentWidget(_noServer);
    else if (!_pane.filesShown().empty() || _pane.busy()) _area->setCurrentWidget(_pane.rows());
    else if (_pane.filter().trimmed().isEmpty()) _area->setCurrentWidget(_empty);
    else _area->setCurrentWidget(_noMatch);

    _footer->setVisible(hasFolder);
    const qsizetype selected = _pane.fileSelection().size();
    _count->setText(selected == 0
                        ? texts.itemCount(qint64(_pane.filesShown().size()))
                        : texts.t(QStringLiteral("selected"), {{QStringLiteral("n"), QString::number(selected)}}));
    _chmod->setVisible(_pane.selectedFiles().size() >= 2);
    enable(_chmod, true, [this] { _pane.chmodFiles(_pane.selectedFiles()); });
    enable(_selectAll, !_pane.filesShown().empty(), [this] { _pane.selectAllFiles(); });

    _overlay->setVisible(_pane.isDropTarget());
    if (_pane.isDropTarget()) _overlay->raise();
}

} // namespace files
