#pragma once

#include "data/BarKey.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace mobile {
class FieldRow;
class FittedSheet;
class SheetBar;
} // namespace mobile

namespace mobile::term {

// The custom keys of this device, in stored order: each opens its sheet, and "New custom key…"
// opens the sheet for a new one. Rebuilt on every change of the device choices.
class CustomKeysPage final : public QWidget {
    Q_OBJECT
public:
    explicit CustomKeysPage(QString language, QWidget *parent = nullptr);
    void rebuild();
    // Opens the sheet for the key, or for a new key, over the page's window.
    void openSheet(std::optional<appdata::CustomBarKey> key);

private:
    QString _language;
    QWidget *_body = nullptr;
};

// The sheet that makes, changes or deletes one custom key: its name, its sequence with the bytes
// it sends shown as it is typed, Done only while both can be saved.
class CustomKeySheet final : public QWidget {
    Q_OBJECT
public:
    CustomKeySheet(std::optional<appdata::CustomBarKey> key, QString language, QWidget *parent = nullptr);

    static constexpr int kLongestName = 16;
    // The bytes as lower-case hexadecimal pairs, "-" for nothing, or the error text.
    static QString previewOf(const QString &sequence, const QString &language);
    static bool ready(const QString &name, const QString &sequence);
    // The name as it is stored: trimmed, then its first 16 user-perceived characters.
    static QString storedName(const QString &name);
    // A new key's id: the time in microseconds, in base 36.
    static QString newId(qint64 microseconds);

    bool isReady() const { return ready(_name, _sequence); }
    void setName(const QString &text);
    void setSequence(const QString &text);
    void save();
    void remove();
    // Closes the sheet that holds this page (the Cancel action).
    void close();

Q_SIGNALS:
    void closed();

private:
    void refresh();

    std::optional<appdata::CustomBarKey> _key;
    QString _language;
    QString _name, _sequence;
    SheetBar *_bar = nullptr;
    QWidget *_previewHolder = nullptr;
    QWidget *_preview = nullptr;
};

} // namespace mobile::term
