#include "app/kit/AutoSaveMark.h"

#include "app/kit/AutoSaveTexts.h"
#include "app/kit/IconFont.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "data/vault/AutoSaver.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>

namespace kit {

AutoSaveMark::AutoSaveMark(vault::AutoSaver *saver, ColourRole color, double textSize, char32_t icon, QWidget *parent)
    : QWidget(parent), _color(std::move(color)), _textSize(textSize), _icon(icon)
{
    setObjectName(QStringLiteral("autosave-mark"));
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _waiting = new QLabel(QStringLiteral("\u2026"), this);
    _waiting->setObjectName(QStringLiteral("autosave-waiting"));
    layout->addWidget(_waiting);
    _saved = new QWidget(this);
    _saved->setObjectName(QStringLiteral("autosave-saved"));
    auto *row = new QHBoxLayout(_saved);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    _savedIcon = new QLabel(iconText(icon), _saved);
    _savedText = new QLabel(_saved);
    row->addWidget(_savedIcon);
    row->addWidget(_savedText);
    layout->addWidget(_saved);

    _timer = new QTimer(this);
    _timer->setObjectName(QStringLiteral("autosave-mark-hold"));
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] {
        _justSaved = false;
        rebuild();
    });

    _opacity = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(_opacity);
    _fade = new QPropertyAnimation(_opacity, "opacity", this);
    connect(_fade, &QPropertyAnimation::finished, this, [this] {
        // Invisible marks leave the screen reader's view but keep their place in the layout.
        if (!_shown) hide();
        _opacity->setEnabled(!_shown);
    });

    applyLook();
    connect(Appearance::instance(), &Appearance::changed, this, &AutoSaveMark::applyLook);
    setAutoSaver(saver);
}

AutoSaveMark::~AutoSaveMark()
{
    _timer->stop();
    disconnect(_listener);
}

vault::AutoSaver *AutoSaveMark::autoSaver() const { return _saver; }

void AutoSaveMark::setAutoSaver(vault::AutoSaver *saver)
{
    disconnect(_listener);
    _saver = saver;
    _seenCount = saver ? saver->saveCount() : 0;
    if (saver) _listener = connect(saver, &vault::AutoSaver::changed, this, &AutoSaveMark::notified);
    rebuild();
}

void AutoSaveMark::setColor(ColourRole color)
{
    _color = std::move(color);
    applyLook();
}

void AutoSaveMark::notified()
{
    if (_saver && _saver->saveCount() != _seenCount) {
        _seenCount = _saver->saveCount();
        _timer->stop();
        _justSaved = true;
        rebuild();
        _timer->start(kSavedFor);
        return;
    }
    rebuild();
}

void AutoSaveMark::rebuild()
{
    const bool waiting = _saver && _saver->state() == vault::AutoSaveState::waiting;
    _waiting->setVisible(waiting);
    _saved->setVisible(!waiting);
    _savedText->setText(AutoSaveTexts::of(this).saved);
    fadeTo(waiting || _justSaved);
}

void AutoSaveMark::fadeTo(bool shown)
{
    // The first build takes its opacity at once; later changes fade unless motion is reduced.
    const bool first = !_built;
    _built = true;
    if (!first && shown == _shown) return;
    _shown = shown;
    _fade->stop();
    // Only a mark this code hid is shown again; a mark not yet placed must not become a window.
    if (shown && isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) show();
    const auto duration = first ? std::chrono::milliseconds(0) : Motion::of(kFade);
    if (duration.count() == 0) {
        _opacity->setOpacity(shown ? 1.0 : 0.0);
        _opacity->setEnabled(!shown);
        if (!shown) hide();
        return;
    }
    _opacity->setEnabled(true);
    _fade->setDuration(int(duration.count()));
    _fade->setStartValue(_opacity->opacity());
    _fade->setEndValue(shown ? 1.0 : 0.0);
    _fade->start();
}

void AutoSaveMark::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange) _savedText->setText(AutoSaveTexts::of(this).saved);
    QWidget::changeEvent(event);
}

void AutoSaveMark::applyLook()
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, _color ? _color() : T::textMuted());
    _waiting->setPalette(colours);
    _savedIcon->setPalette(colours);
    _savedText->setPalette(colours);
    _waiting->setFont(T::font(_textSize, 500));
    _savedText->setFont(T::font(_textSize, 500));
    _savedIcon->setFont(iconFont(_textSize + 1));
}

} // namespace kit
