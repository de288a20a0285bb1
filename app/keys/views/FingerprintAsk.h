#pragma once

#include "data/keys/FingerprintCheck.h"

#include <QMap>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLineEdit;

namespace kit {
class KitLabel;
}

namespace keys {

// The part of a dialog that checks a person's key fingerprint: it asks for three groups chosen at
// random, checks what is typed after every change (a whole fingerprint pasted into any box is
// checked whole) and tells its owner each change of the verdict. The owner confirms only on a
// match.
class FingerprintAsk final : public QWidget {
    Q_OBJECT

public:
    FingerprintAsk(const QString &fingerprint, const QString &email, const QString &language,
                   std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    const std::array<int, 3> &asked() const { return _asked; }
    QLineEdit *box(int group) const { return _boxes.value(group); }
    const FingerprintVerdict &verdict() const { return _check; }
    void setEnabledInput(bool enabled);
    // The asked numbers are chosen once; tests choose their own.
    void setAsked(const std::array<int, 3> &asked);

private:
    void build();
    void typed(int group);
    void refresh();

    QString _fingerprint;
    QString _email;
    QString _language;
    std::function<void(bool)> _onChanged;
    std::array<int, 3> _asked;
    QMap<int, QLineEdit *> _boxes;
    QMap<int, QWidget *> _frames;
    QMap<int, kit::KitLabel *> _numbers;
    QMap<int, kit::KitLabel *> _marks;
    std::optional<QString> _pasted;
    bool _updating = false;
    bool _verdict = false;
    FingerprintVerdict _check;
    kit::KitLabel *_text = nullptr;
    kit::KitLabel *_mismatch = nullptr;
    kit::KitLabel *_match = nullptr;
    QWidget *_mismatchLine = nullptr;
    QWidget *_matchLine = nullptr;
    QGridLayout *_grid = nullptr;
};

} // namespace keys
