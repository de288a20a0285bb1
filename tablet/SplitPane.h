#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace tablet {

// The state of the wide phone shell's split layout: whether the split is on and which file
// browsing session shows beside the terminal. Terminal and file pages reach it through current()
// while its shell lives. The session is the shell's opaque handle (a browsing session object).
class SplitPane final : public QObject {
    Q_OBJECT

public:
    explicit SplitPane(QObject *parent = nullptr) : QObject(parent) { }
    ~SplitPane() override;

    static SplitPane *current();
    static void setCurrent(SplitPane *pane);

    bool on() const { return _on; }
    void setOn(bool on);
    QObject *session() const { return _session; }
    const QString &path() const { return _path; }
    bool filesShown() const { return _filesShown; }

    void openFiles(QObject *session, const QString &path);
    void showFiles(bool show);
    void closeFiles();

Q_SIGNALS:
    void changed();

private:
    bool _on = false;
    QPointer<QObject> _session;
    QString _path;
    bool _filesShown = false;
};

} // namespace tablet
