// Not compiled: the uses of an exception's text tools/check-shown-errors.py must refuse in a
// screen (the line after each `fault:` comment) and those it must accept (after `fine:`).
#include <QLabel>

void planted(QLabel &label, const std::exception &error, const std::exception *pointer)
{
    // fault: the text shown as it came
    label.setText(QString::fromUtf8(error.what()));
    // fault: through a pointer
    label.setToolTip(QString::fromStdString(pointer->what()));
    // fault: kept for later
    const QString kept = QString::fromUtf8(error.what());
    // fault: a statement over several lines
    label.setText(QStringLiteral("Not saved: ") + QString::fromUtf8(error.what()));
    // fault: returned to a caller that shows it
    return QString::fromUtf8(error.what());
    // fine: through the one function
    label.setText(core::shownError(error));
    // fine: logged
    qDebug() << "Not saved:" << error.what();
    // fine: logged over several lines
    qCWarning(qvLog).noquote() << QStringLiteral("Not saved: ") + QString::fromUtf8(error.what());
    // fine: thrown on
    throw SaveError(error.what());
    // fine: in a comment, error.what(), and in a text
    label.setText(QStringLiteral("error.what()"));
}
