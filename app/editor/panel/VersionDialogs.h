#pragma once

// The desktop editor's two dialogs: the version history of the open file (the kept versions, and
// for the chosen one what changed between it and the editor's text; Restore answers it) and the
// diff dialog that shows the line differences between two texts. Comparisons run away from the
// screen; a pair too far apart to align says so under the counts.

#include "data/editor/FileHistory.h"
#include "data/editor/TextDiff.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kit {
class ButtonFrame;
}

namespace editor {

class EditSession;

// Shows the differences of `diff` under a title and subtitle; completes when closed.
QCoro::Task<void> showDiffDialog(QWidget *opener, QString language, QString title, QString subtitle, LineDiff diff);

class HistoryDialog final : public QWidget {
    Q_OBJECT

public:
    HistoryDialog(EditSession &session, QString currentText, QString language, QWidget *parent = nullptr);

    // Opens the dialog over `opener`; answers the version to restore, or none.
    static QCoro::Task<std::optional<FileVersion>> run(QWidget *opener, EditSession &session, QString currentText,
                                                       QString language);

    const std::optional<QList<FileVersion>> &versions() const { return _versions; }
    const std::optional<FileVersion> &chosen() const { return _chosen; }
    const std::optional<QString> &error() const { return _error; }
    // The chosen version's bytes could not be read: why; its Restore is off.
    const std::optional<QString> &readError() const { return _readError; }
    bool comparing() const { return _comparing; }
    // The counts of the chosen version's differences, once computed.
    const std::optional<DiffCounts> &counts() const { return _counts; }
    QString countsText() const;
    kit::ButtonFrame *restoreButton() const { return _restore; }
    kit::ButtonFrame *closeButton() const { return _close; }
    void choose(const FileVersion &version);

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> compareWith(FileVersion version);
    void showList();
    void showDifferences(const LineDiff &diff);
    void refreshButtons();

    QPointer<EditSession> _session;
    QString _text;
    QString _language;
    std::optional<QList<FileVersion>> _versions;
    std::optional<FileVersion> _chosen;
    std::optional<QString> _error;
    std::optional<QString> _readError;
    std::optional<DiffCounts> _counts;
    bool _unaligned = false;
    bool _comparing = false;
    QStackedLayout *_stack = nullptr;
    QWidget *_loading = nullptr;
    QLabel *_errorLabel = nullptr;
    QWidget *_empty = nullptr;
    QWidget *_box = nullptr;
    QVBoxLayout *_rows = nullptr;
    QLabel *_header = nullptr;
    QScrollArea *_diffScroll = nullptr;
    kit::ButtonFrame *_restore = nullptr;
    kit::ButtonFrame *_close = nullptr;
};

} // namespace editor
