#pragma once

#include <QString>
#include <QWidget>

namespace sharing {

// A person's round mark in a shared terminal: their share colour and initial; the name as
// tooltip.
class ShareBadge final : public QWidget {
    Q_OBJECT

public:
    ShareBadge(QString mark, QString name, double size, bool dimmed = false, QWidget *parent = nullptr);
    void set(const QString &mark, const QString &name);
    const QString &mark() const { return _mark; }
    const QString &name() const { return _name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _mark;
    QString _name;
    double _size;
    bool _dimmed;
};

} // namespace sharing
