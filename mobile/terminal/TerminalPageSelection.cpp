// The phone terminal page's selection toolbar and its claim on files dropped onto the app.
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"

#include "app/sensitive/service/HT.h"
#include "app/sensitive/service/HideSensitive.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "data/vault/Host.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/terminal/PageSelection.h"
#include "mobile/terminal/TerminalPageTexts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace mobile::term {

namespace {

void pageToast(QWidget *where, const QString &text)
{
    ToastRequest request;
    request.text = text;
    PhoneToast::show(where, std::move(request));
}

} // namespace

SelectionToolbar *TerminalPage::selectionToolbar() const { return _toolbar.data(); }

void TerminalPage::showSelectionMenu(QPoint global)
{
    _selectionAt = global;
    refresh();
}

bool TerminalPage::dismissSelection()
{
    if (!_selectionAt) return false;
    if (app::TerminalPane *p = pane()) p->session().core().selectClear(p->session().id());
    _selectionAt.reset();
    refresh();
    return true;
}

void TerminalPage::buildSelection(const PageChrome &chrome)
{
    // Made afresh on every build while open: what is selected decides the buttons.
    if (_toolbar) {
        _toolbar->hide();
        _toolbar->deleteLater();
    }
    app::TerminalPane *p = pane();
    if (!_selectionAt || !p || !_view) {
        if (_cover) {
            _cover->hide();
            _cover->deleteLater();
        }
        return;
    }
    QPointer<TerminalPage> self(this);
    if (!_cover) {
        _cover = new SelectionCover(
            [self] {
                if (self) self->dismissSelection();
            },
            this);
    }
    terminal::TerminalSession &session = p->session();
    const auto text = session.core().selectionText(session.id());
    const bool selected = text && !QString::fromStdString(*text).trimmed().isEmpty();
    const QPoint global = *_selectionAt;
    SelectionToolbar::Actions actions;
    actions.copy = [self] {
        app::TerminalPane *pane = self ? self->pane() : nullptr;
        if (!pane || !self->_view) return;
        // The core's selection is the one to copy: the session's copy of it follows only with
        // its next frame, which a quiet screen may not send.
        const auto chosen = pane->session().core().selectionText(pane->session().id());
        if (chosen && !chosen->empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(*chosen));
        else self->_view->copy();
        self->dismissSelection();
        Haptic::success();
        pageToast(self, PageTexts(self->language()).t("copied"));
    };
    actions.hide = [self] {
        if (!self) return;
        // The toolbar goes; the terminal's selection stays until a rule is saved.
        self->_selectionAt.reset();
        self->refresh();
        self->hideSelectedValue();
    };
    actions.paste = [self] {
        if (!self || !self->_view) return;
        self->dismissSelection();
        self->_view->pasteFromClipboard();
    };
    actions.line = [self, global] {
        if (!self || !self->_view) return;
        self->_view->selectLineAt(global);
        self->refresh();
    };
    actions.selectAll = [self] {
        app::TerminalPane *pane = self ? self->pane() : nullptr;
        if (!pane) return;
        pane->session().core().selectAll(pane->session().id());
        self->refresh();
    };
    _toolbar = new SelectionToolbar(selected, chrome, std::move(actions), language(), this);
    _cover->setGeometry(rect());
    _cover->show();
    _cover->raise();
    _toolbar->placeAt(mapFromGlobal(global), size());
    _toolbar->show();
    _toolbar->raise();
}

QCoro::Task<void> TerminalPage::hideSelectedValue()
{
    app::TerminalPane *p = pane();
    if (!p) co_return;
    QPointer<terminal::TerminalSession> session(&p->session());
    sensitive::HideSensitive *hide = sensitive::HideSensitive::forSession(session->id());
    const sensitive::HT texts(language());
    QPointer<TerminalPage> self(this);
    if (!hide) {
        pageToast(this, texts.t(QStringLiteral("noRule")));
        co_return;
    }
    QPointer<sensitive::HideSensitive> guard(hide);
    std::vector<SheetAction> choices;
    for (const sensitive::RuleView &candidate : hide->suggestions(*session, true, std::nullopt)) {
        const auto view = hide->view(candidate.rule);
        if (!view) continue;
        SheetAction action;
        action.label = texts.rule(view->hides, view->kind, view->name);
        action.value = candidate.rule;
        action.key = QStringLiteral("teach-rule-") + QString::number(choices.size());
        action.bold = choices.empty();
        choices.push_back(std::move(action));
    }
    if (choices.empty()) {
        pageToast(this, texts.t(QStringLiteral("noRule")));
        co_return;
    }
    const QString title = texts.t(QStringLiteral("hideValue"));
    const QString message = texts.t(QStringLiteral("hideValueText"));
    auto asking = PhoneDialogs::chooseAction(this, std::move(choices), title, message);
    const QVariant chosen = co_await asking;
    if (!self || !guard || !chosen.isValid()) co_return;
    guard->addRule(chosen.toString());
    if (session) guard->clearSelection(*session);
    pageToast(self, texts.t(QStringLiteral("ruleSaved")));
}

void TerminalPage::claimDrops()
{
    const app::TerminalPane *p = pane();
    const bool ssh = p && p->host() && p->host()->protocol == vault::HostProtocol::ssh;
    const TerminalRoutes *routes = TerminalRoutes::current();
    const bool front = _embedded || (routes && routes->isTop(this));
    auto *panel = sidePanel().get();
    const bool wants = ssh && front && !(panel && panel->isOpen()) && paneUploads().filled();
    if (wants == _claimsDrops) return;
    _claimsDrops = wants;
    QPointer<TerminalPage> self(this);
    QTimer::singleShot(0, this, [self, wants] {
        if (!self || self->_claimsDrops != wants) return;
        if (wants) files::PhoneDrops::instance().claim(self);
        else files::PhoneDrops::instance().release(self);
    });
}

void TerminalPage::filesDropped(const QStringList &paths)
{
    app::TerminalPane *p = pane();
    PaneUploads *uploads = paneUploads().get();
    if (!p || !uploads) {
        files::PhoneDrops::forget(paths);
        return;
    }
    [](PaneUploads &uploads, PaneUploads::Services services, std::weak_ptr<app::TerminalPane> weak,
       QStringList paths) -> QCoro::Task<void> {
        if (const auto pane = weak.lock()) {
            auto sending = uploads.send(services, *pane, paths);
            co_await sending;
        }
        files::PhoneDrops::forget(paths);
    }(*uploads, _services, p->weak_from_this(), paths);
}

} // namespace mobile::term
