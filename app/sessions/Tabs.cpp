#include "app/sessions/Tabs.h"

#include "app/sessions/service/PasswordPrompt.h"
#include "data/ServerText.h"
#include "data/vault/SplitTreeOps.h"
#include "terminal/session/TerminalSession.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace app {

namespace {
int nextViewKey()
{
    static int key = 0;
    return ++key;
}
} // namespace

TerminalPane::TerminalPane(terminal::TerminalSession *session, std::shared_ptr<vault::Host> host)
    : viewKey(nextViewKey()), _session(session), host_(std::move(host))
{ }

TerminalPane::TerminalPane(std::shared_ptr<terminal::TerminalSession> session, std::shared_ptr<vault::Host> host)
    : viewKey(nextViewKey()), _session(session.get()), _shared(std::move(session)), host_(std::move(host))
{ }

void TerminalPane::ran(const QString &command)
{
    if (!reachesAnotherHost && passwordprompt::commandReachesAnotherHost(command)) reachesAnotherHost = true;
}

void TerminalPane::typed(const QByteArray &bytes)
{
    if (!host_ || !bytes.contains('\r') || _disposed) return;
    // The core reads the entered line off the screen where the shell marks its prompts; without
    // marks the session's own record of the keys typed since the last Return holds it.
    ran(_session->typedCommand().value_or(QString()) + QLatin1Char('\n') + _session->typedLine() +
        QString::fromUtf8(bytes));
}

TerminalPane::~TerminalPane()
{
    dispose();
    // The session may still have a queued signal in flight; Qt drops those with the object. A
    // shared session is deleted by its last holder.
    if (!_shared) _session->deleteLater();
}

void TerminalPane::dispose()
{
    if (_disposed) return;
    _disposed = true;
    _session->dispose();
}

TerminalTab::TerminalTab(std::vector<std::shared_ptr<TerminalPane>> panes, QString name,
                         std::shared_ptr<vault::Host> host)
    : name(name), openedName(std::move(name)), panes(std::move(panes)), host(std::move(host))
{ }

TerminalPane &TerminalTab::pane() const
{
    const int at = std::clamp(focus, 0, int(panes.size()) - 1);
    return *panes[size_t(at)];
}

int TerminalTab::paneIndex(const TerminalPane *pane) const
{
    for (size_t i = 0; i < panes.size(); ++i)
        if (panes[i].get() == pane) return int(i);
    return -1;
}

void TerminalTab::clampFocus() { focus = panes.empty() ? 0 : std::clamp(focus, 0, int(panes.size()) - 1); }

const PaneTree &TerminalTab::layout()
{
    using namespace vault::split_tree;
    std::optional<PaneTree> tree = _layout;
    if (tree)
        for (TerminalPane *leaf : tree->leaves())
            if (!holds(leaf) && tree) tree = removeLeaf(*tree, leaf);
    for (const auto &pane : panes) {
        if (!tree) {
            tree = PaneTree::leaf(pane.get());
            continue;
        }
        if (vault::split_tree::holds(*tree, pane.get())) continue;
        TerminalPane *anchor = splitFrom && vault::split_tree::holds(*tree, splitFrom) ? splitFrom
                                                                                       : tree->leaves().back();
        tree = insertTreeBeside(*tree, anchor, PaneTree::leaf(pane.get()),
                                splitDown ? vault::DropZone::bottom : vault::DropZone::right);
    }
    _layout = std::move(tree);
    return *_layout;
}

void TerminalTab::rename(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    // A name may come from a program's title or a paste: C1 and bidi controls would reorder or
    // hide what the tab shows, so they go too.
    clean.removeIf([](QChar c) { return appdata::isHiddenControl(c.unicode()); });
    clean = clean.trimmed();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, clean);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == 80) {
            clean = clean.left(graphemes.position());
            break;
        }
    }
    namedByUser = !clean.isEmpty();
    name = clean.isEmpty() ? openedName : clean;
}

} // namespace app
