// The phone terminal page's two-finger swipe between sessions and its slide preview.
#include "mobile/terminal/TerminalPage.h"

#include "app/kit/Motion.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "mobile/kit/Haptic.h"
#include "mobile/terminal/OverviewTile.h"
#include "mobile/terminal/SessionOverview.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace mobile::term {

namespace {

constexpr int kSlideSwitchMs = 240;
constexpr int kSlideBackMs = 420;
constexpr double kSwitchShare = 0.28;
constexpr double kFlickSpeed = 500;
constexpr double kFlickDistance = 24;
constexpr double kEndResistance = 0.25;

// The live miniature of the tab beside while the terminal slides away from it.
class SlidePreview final : public QWidget {
public:
    explicit SlidePreview(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("slide-next"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void follow(terminal::TerminalSession *session)
    {
        if (session == _session) return;
        if (_session) disconnect(_session, nullptr, this, nullptr);
        _session = session;
        if (_session) connect(_session, &terminal::TerminalSession::changed, this, qOverload<>(&QWidget::update));
        update();
    }
    terminal::TerminalSession *session() const { return _session; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_session || _session->disposed()) return;
        QPainter p(this);
        paintMiniTerminal(p, QRectF(rect()), QMarginsF(6, 4, 6, 0), *_session, devicePixelRatioF(), false);
    }

private:
    QPointer<terminal::TerminalSession> _session;
};

bool tabListed(app::SessionTabs &tabs, const app::TerminalTab *tab)
{
    return std::any_of(tabs.tabs().begin(), tabs.tabs().end(), [tab](const auto &open) { return open.get() == tab; });
}

} // namespace

app::TerminalTab *TerminalPage::beside(bool forward) const
{
    if (!_tabs) return nullptr;
    const std::vector<app::TerminalTab *> list = SessionOverview::tabsOf(*_tabs);
    const auto it = std::find(list.begin(), list.end(), _tab);
    if (it == list.end()) return nullptr;
    const auto index = std::distance(list.begin(), it) + (forward ? 1 : -1);
    if (index < 0 || index >= std::ssize(list)) return nullptr;
    return list[size_t(index)];
}

app::TerminalTab *TerminalPage::besideTab() const
{
    if (!_besideTab || !_tabs || !tabListed(*_tabs, _besideTab)) return nullptr;
    return _besideTab;
}

bool TerminalPage::slideMoving() const { return _slideMove && _slideMove->state() == QAbstractAnimation::Running; }

bool TerminalPage::overviewOpen()
{
    auto *pieces = sessionPieces().get();
    return pieces && pieces->overviewOpen(*this);
}

void TerminalPage::twoFingerPan(double offset)
{
    if (overviewOpen() || slideMoving()) return;
    _panning = true;
    _panDx = offset;
    // Fingers moving left bring in the next session, moving right the one before.
    app::TerminalTab *next = beside(offset < 0);
    if (next != _besideTab) _besideTab = next;
    if (kit::Motion::reduced()) setSlide(0);
    else setSlide(next ? offset : offset * kEndResistance);
}

void TerminalPage::twoFingerPanEnd(double velocity)
{
    if (!_panning) return;
    _panning = false;
    const double width = this->width() > 0 ? this->width() : 400;
    app::TerminalTab *next = besideTab();
    const bool far = std::abs(_panDx) > kSwitchShare * width;
    const bool flick = std::abs(velocity) > kFlickSpeed && (velocity >= 0) == (_panDx >= 0) &&
        std::abs(_panDx) > kFlickDistance;
    if (next && (far || flick)) {
        Haptic::select();
        const bool focus = typing();
        if (kit::Motion::reduced()) {
            bringIn(*next, focus);
            return;
        }
        moveSlide(_panDx >= 0 ? width : -width, false, next, focus);
        return;
    }
    moveSlide(0, true, nullptr, false);
}

void TerminalPage::moveSlide(double to, bool spring, app::TerminalTab *switchTo, bool focus)
{
    if (!_slideMove) {
        _slideMove = new QVariantAnimation(this);
        connect(_slideMove, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setSlide(value.toDouble()); });
    }
    _slideMove->stop();
    disconnect(_slideMove, &QVariantAnimation::finished, this, nullptr);
    if (_slide == to) return;
    if (spring && kit::Motion::reduced()) {
        setSlide(to);
        return;
    }
    _slideMove->setStartValue(_slide);
    _slideMove->setEndValue(to);
    _slideMove->setDuration(spring ? kSlideBackMs : kSlideSwitchMs);
    _slideMove->setEasingCurve(spring ? kit::SpringCurve::curve() : kit::Motion::easing());
    if (switchTo) {
        QPointer<TerminalPage> self(this);
        connect(
            _slideMove, &QVariantAnimation::finished, this,
            [self, switchTo, focus] {
                // The tab may have closed while the terminal slid away.
                if (!self || !self->_tabs || !tabListed(*self->_tabs, switchTo)) return;
                self->bringIn(*switchTo, focus);
            },
            Qt::SingleShotConnection);
    }
    _slideMove->start();
}

void TerminalPage::setSlide(double offset)
{
    _slide = offset;
    app::TerminalTab *next = besideTab();
    const bool show = _slide != 0 && next && !next->panes.empty();
    if (show && !_preview) _preview = new SlidePreview(_stageArea);
    if (_preview) {
        auto *preview = static_cast<SlidePreview *>(_preview.data());
        preview->follow(show ? &next->pane().session() : nullptr);
        preview->setVisible(show);
    }
    place();
}

} // namespace mobile::term
