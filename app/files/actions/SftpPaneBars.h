#pragma once

// The bars of an SFTP pane around its rows: the side picker and actions, the path and filter,
// the busy line and error line, the column titles, the empty states, the footer with the count,
// and the drop overlay. They read the pane's state in refresh() and call its operations.

#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace kit {
class ElidedText;
class FlatButton;
class KitLabel;
class Field;
} // namespace kit

namespace files {

class SftpPane;

class SftpPaneBars final : public QObject {
    Q_OBJECT

public:
    explicit SftpPaneBars(SftpPane &pane);

    void refresh();
    void resized();
    void showPath(const QString &folder);
    void placeChangeBar(QWidget *bar);
    QWidget *sidePicker() const { return _sidePicker; }

private:
    QWidget *topBar();
    QWidget *pathBar();
    QWidget *header();
    QWidget *footer();

    SftpPane &_pane;
    QVBoxLayout *_column = nullptr;
    QWidget *_sidePicker = nullptr;
    kit::FlatButton *_side = nullptr;
    kit::FlatButton *_newFile = nullptr;
    kit::FlatButton *_newFolder = nullptr;
    kit::FlatButton *_hidden = nullptr;
    kit::FlatButton *_refresh = nullptr;
    kit::FlatButton *_actions = nullptr;
    kit::FlatButton *_copyWide = nullptr;
    kit::FlatButton *_copyIcon = nullptr;
    QWidget *_top = nullptr;
    kit::FlatButton *_up = nullptr;
    QLineEdit *_path = nullptr;
    kit::Field *_filter = nullptr;
    QProgressBar *_busy = nullptr;
    QLabel *_error = nullptr;
    QWidget *_header = nullptr;
    kit::KitLabel *_sortName = nullptr;
    kit::KitLabel *_sortDate = nullptr;
    kit::KitLabel *_sortSize = nullptr;
    QStackedWidget *_area = nullptr;
    QWidget *_noServer = nullptr;
    QWidget *_empty = nullptr;
    QWidget *_noMatch = nullptr;
    QWidget *_footer = nullptr;
    kit::KitLabel *_count = nullptr;
    kit::FlatButton *_chmod = nullptr;
    kit::FlatButton *_selectAll = nullptr;
    QWidget *_overlay = nullptr;
    QString _language;
};

} // namespace files
