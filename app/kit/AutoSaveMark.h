#pragma once

#include "app/kit/ThemeFollow.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

namespace vault {
class AutoSaver;
}

namespace kit {

// The small mark beside an auto-saving form: "…" while a save waits, then the icon and "Saved"
// for 1.8 s after each save; otherwise it fades out (keeping its place) and is hidden from
// screen readers. The desktop inspector shows it in its header; the phone bars show it too. Its
// colour is read again after a switch of theme.
class AutoSaveMark final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSavedFor{1800};
    static constexpr std::chrono::milliseconds kFade{240};

    AutoSaveMark(vault::AutoSaver *saver, ColourRole color, double textSize, char32_t icon, QWidget *parent = nullptr);
    ~AutoSaveMark() override;

    vault::AutoSaver *autoSaver() const;
    void setAutoSaver(vault::AutoSaver *saver);
    void setColor(ColourRole color);

    bool justSaved() const { return _justSaved; }
    // Whether the mark is (or is fading to being) visible.
    bool shown() const { return _shown; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void notified();
    void rebuild();
    void fadeTo(bool shown);
    void applyLook();

    QPointer<vault::AutoSaver> _saver;
    QMetaObject::Connection _listener;
    ColourRole _color;
    double _textSize;
    char32_t _icon;
    QTimer *_timer;
    bool _justSaved = false;
    int _seenCount = 0;
    bool _shown = false;
    bool _built = false;
    QLabel *_waiting;
    QWidget *_saved;
    QLabel *_savedIcon;
    QLabel *_savedText;
    QGraphicsOpacityEffect *_opacity;
    QPropertyAnimation *_fade;
};

} // namespace kit
