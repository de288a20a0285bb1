#include "mobile/terminal/CommandsSheet.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "data/BarKey.h"
#include "data/vault/AppData.h"
#include "data/vault/Snippet.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/BarKeyNames.h"
#include "mobile/terminal/PageBars.h"
#include "mobile/terminal/TerminalPageTexts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mobile::term {

namespace {

constexpr char32_t iconPaste = 0xe14f; // content_paste
constexpr char32_t iconRun = 0xe037;   // play_arrow

// One key of the More keys: its cap in the monospaced face, a light haptic and its action.
class MoreKey final : public QWidget {
public:
    MoreKey(const QString &id, const QString &cap, const QString &spoken, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _cap(cap), _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("more-key-") + id);
        setAccessibleName(spoken);
        setFont(kit::T::monoFont(15));
        setMinimumSize(48, 40);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {std::max(48, QFontMetrics(font()).horizontalAdvance(_cap) + 20), 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ws::fill.resolve(this));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setPen(Ws::label.resolve(this));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, _cap);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!rect().contains(event->position().toPoint())) return;
        Haptic::light();
        if (_onTap) _onTap();
    }

private:
    QString _cap;
    std::function<void()> _onTap;
};

// Keys in rows that wrap at the width, 6 apart.
class KeyWrap final : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }

private:
    int arrange(int width, bool place) const
    {
        int x = 0, y = 0, rowHeight = 0;
        for (QWidget *key : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QSize size = key->sizeHint();
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + 6;
                rowHeight = 0;
            }
            if (place) key->setGeometry(x, y, size.width(), size.height());
            x += size.width() + 6;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }
};

QString folderOf(const vault::Snippet &snippet) { return snippet.package.value_or(QString()).trimmed(); }

} // namespace

const std::vector<QStringList> &CommandsSheet::moreKeys()
{
    static const std::vector<QStringList> groups = [] {
        QStringList functions, symbols;
        for (int i = 1; i <= 12; ++i) functions << QStringLiteral("f%1").arg(i);
        for (const QChar c : appdata::BarKey::symbols()) symbols << appdata::BarKey::symbol(c);
        return std::vector<QStringList>{functions,
                                        {"home", "end", "pgup", "pgdn"},
                                        {"tmux:prefix", "tmux:new", "tmux:split-right", "tmux:split-down",
                                         "tmux:next-pane", "tmux:next-window", "tmux:prev-window", "tmux:zoom",
                                         "tmux:detach"},
                                        symbols};
    }();
    return groups;
}

CommandsSheet::CommandsSheet(const vault::AppData &data, Actions actions, QString language, QWidget *parent)
    : QWidget(parent), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("commands-sheet"));
    const PageTexts t(language);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    SheetBar::Options bar;
    bar.onDone = [this] { closeThen({}); };
    bar.doneKey = QStringLiteral("commands-done");
    outer->addWidget(new SheetBar(_actions.key ? t.t("more") : t.t("commands"), bar, this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 32);
    column->setSpacing(16);
    scroll->setWidget(body);

    if (_actions.ask) {
        Tile::Parts parts;
        parts.title = new TextBlock(t.t("askForCommand"), Ws::body, Ws::label);
        parts.subtitle = new TextBlock(t.t("askInYourWords"), Ws::footnote, Ws::secondary);
        parts.leading = new kit::AnyIcon(kit::QvGlyph::assistant, 22, std::optional<QColor>(Ws::accent.resolve(this)));
        parts.key = QStringLiteral("commands-ask");
        parts.onTap = [this] {
            Haptic::light();
            closeThen(_actions.ask);
        };
        column->addWidget(new Section({new Tile(parts)}, Section::Options{}));
    }
    if (_actions.key) {
        auto *keys = new QWidget;
        auto *groups = new QVBoxLayout(keys);
        groups->setContentsMargins(16, 8, 16, 8);
        groups->setSpacing(12);
        for (const QStringList &group : moreKeys()) {
            auto *wrap = new KeyWrap;
            for (const QString &id : group) {
                const QString cap = appdata::BarKey::isTmux(id) ? tmuxKeyCap(id) : barKeyName(language, &data, id);
                new MoreKey(
                    id, cap, barKeyName(language, &data, id),
                    [this, id] { closeThen([key = _actions.key, id] { key(id); }); }, wrap);
            }
            groups->addWidget(wrap);
        }
        Section::Options options;
        options.header = t.t("moreKeys");
        column->addWidget(new Section({keys}, options));
    }

    // Saved commands by folder, then those without one.
    std::vector<std::shared_ptr<vault::Snippet>> snippets(data.snippets.begin(), data.snippets.end());
    QStringList folders;
    for (const QString &name : data.snippetPackages())
        if (!name.trimmed().isEmpty() && !folders.contains(name.trimmed(), Qt::CaseSensitive))
            folders << name.trimmed();
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    folders << QString();
    const bool anyFolder = folders.size() > 1;
    int index = 0;
    for (const QString &folder : folders) {
        std::vector<QWidget *> rows;
        for (const auto &snippet : snippets) {
            if (folderOf(*snippet) != folder) continue;
            Tile::Parts parts;
            parts.title = new TextBlock(snippet->label.isEmpty() ? snippet->script : snippet->label, Ws::body,
                                        Ws::label);
            // One line cut with an ellipsis: a label would clip a long script mid-glyph.
            constexpr int kScriptWidth = 240;
            const QFont scriptFont = kit::T::monoFont(13);
            const QFontMetrics metrics(scriptFont);
            const QString firstLine = snippet->script.section(QLatin1Char('\n'), 0, 0);
            QString shown = metrics.elidedText(firstLine, Qt::ElideRight, kScriptWidth);
            // A script of several lines shows its first, cut where the rest would follow.
            if (shown == firstLine && firstLine.size() < snippet->script.size()) {
                const QChar ellipsis(0x2026);
                shown = metrics.elidedText(firstLine, Qt::ElideRight,
                                           kScriptWidth - metrics.horizontalAdvance(ellipsis));
                if (!shown.endsWith(ellipsis)) shown += ellipsis;
            }
            auto *script = new QLabel(shown);
            script->setTextFormat(Qt::PlainText);
            script->setFont(scriptFont);
            script->setMaximumWidth(kScriptWidth);
            parts.subtitle = script;
            const QString text = snippet->script;
            auto *paste = new IconButton(
                iconPaste, t.t("paste"), Ws::accent.resolve(this), QSize(44, 44),
                [this, text] {
                    Haptic::light();
                    closeThen([paste = _actions.paste, text] {
                        if (paste) paste(text);
                    });
                },
                nullptr);
            paste->setObjectName(QStringLiteral("command-paste-%1").arg(index));
            auto *trailing = new QWidget;
            auto *ends = new QHBoxLayout(trailing);
            ends->setContentsMargins(0, 0, 0, 0);
            ends->addWidget(paste);
            auto *run = new IconButton(iconRun, t.t("run"), Ws::secondary.resolve(this), QSize(28, 44), {}, nullptr);
            run->setAttribute(Qt::WA_TransparentForMouseEvents);
            ends->addWidget(run);
            parts.trailing = trailing;
            parts.key = QStringLiteral("command-row-%1").arg(index++);
            parts.onTap = [this, text] {
                Haptic::light();
                closeThen([run = _actions.run, text] {
                    if (run) run(text);
                });
            };
            rows.push_back(new Tile(parts));
        }
        if (rows.empty()) continue;
        Section::Options options;
        options.header = folder.isEmpty() ? (anyFolder ? t.t("noFolder") : QString()) : folder;
        if (folder.isEmpty()) options.footer = t.t("commandsFooter");
        auto *section = new Section(rows, options);
        section->setObjectName(folder.isEmpty() ? QStringLiteral("commands-no-folder")
                                                : QStringLiteral("commands-folder-") + folder);
        column->addWidget(section);
    }
    if (snippets.empty()) {
        Section::Options options;
        options.header = t.t("commands");
        auto *hint = new TextBlock(t.t("noCommandsYet"), Ws::footnote, Ws::secondary, 3);
        hint->setObjectName(QStringLiteral("commands-empty"));
        column->addWidget(new Section({hint}, options));
    }
    column->addStretch(1);
}

CommandsSheet *CommandsSheet::open(QWidget *context, const vault::AppData &data, Actions actions, QString language)
{
    auto *sheet = new CommandsSheet(data, std::move(actions), std::move(language));
    FittedSheet::open(context, sheet);
    return sheet;
}

void CommandsSheet::closeThen(std::function<void()> then)
{
    FittedSheet *sheet = nullptr;
    for (QWidget *w = parentWidget(); w && !sheet; w = w->parentWidget()) sheet = qobject_cast<FittedSheet *>(w);
    if (!sheet) {
        if (then) then();
        return;
    }
    // The sheet is closed before the action runs.
    sheet->close([then = std::move(then)](bool closed) {
        if (closed && then) then();
    });
}

} // namespace mobile::term
