#pragma once

// The strength of a password as four bars and a word: "Weak" in the danger colour with one bar
// under 8 characters or a score below 2, "Good" in the accent colour with two or three bars, or
// "Strong" in the success colour with all four at score 4.

#include <QString>
#include <QWidget>

namespace recordings {

class PasswordMeter final : public QWidget {
    Q_OBJECT

public:
    explicit PasswordMeter(QString language, QWidget *parent = nullptr);
    void show(const QString &password, int score);
    // The word shown and how many bars are lit.
    QString word() const { return _word; }
    int bars() const { return _bars; }
    QSize sizeHint() const override { return {260, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _language;
    QString _word;
    int _bars = 0;
    int _level = 0; // 0 weak, 1 good, 2 strong
};

} // namespace recordings
