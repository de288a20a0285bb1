#pragma once

#include "terminal/session/TermProgress.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QVariantAnimation;

namespace terminal {
class TerminalSession;
}

namespace workspace {

// The text of a progress report: "{n}%", "Failed at {n}%", "Working", "Paused {n}%" in the
// language, with n the reported number (not held to 0-100).
QString progressLabel(const QString &language, const terminal::TermProgress &progress);

// The progress mark of a tab: a ring for the first progress among its sessions (in pane order),
// optionally followed by its text. It keeps no state of its own: it reads the sessions whenever
// one of them changes, and takes no room while none reports progress.
class TabProgress final : public QWidget {
    Q_OBJECT

public:
    // Colours are read when painting, so they follow the app's appearance.
    using Colour = QColor (*)();

    TabProgress(std::vector<terminal::TerminalSession *> sessions, Colour normal, Colour error, Colour paused,
                double size, bool showText, const QString &language, QWidget *parent = nullptr);

    void setSessions(std::vector<terminal::TerminalSession *> sessions);
    std::optional<terminal::TermProgress> shown() const { return _shown; }
    QString label() const;
    QColor colour() const;
    // Whether the busy ring is turning (it does while shown, unless motion is reduced).
    bool spinning() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();

    std::vector<QPointer<terminal::TerminalSession>> _sessions;
    std::vector<QMetaObject::Connection> _listening;
    Colour _normal, _error, _paused;
    double _size;
    bool _showText;
    QString _language;
    std::optional<terminal::TermProgress> _shown;
    QVariantAnimation *_spin;
};

} // namespace workspace
