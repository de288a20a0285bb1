#pragma once

// The phone page of the accepted server keys of the vault scope: one card each (the place, the
// fingerprint, the key type), a tap copies the fingerprint, a long press offers copy and delete;
// a removed key is asked about again on the next connection; a known_hosts file picked by the user
// is read by the core and merged by applyKnownHosts. Opened by the phone vaults tab.

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLineEdit;

namespace app {
class OpenVault;
}
namespace kit {
class RowsModel;
}
namespace vault {
class KnownHost;
}

namespace mobile::snippets {

class FingerprintsPage final : public QWidget {
    Q_OBJECT

public:
    explicit FingerprintsPage(app::OpenVault &vault, QWidget *parent = nullptr);

    const QString &query() const { return _query; }
    void setQuery(const QString &query);
    void copy(const std::shared_ptr<vault::KnownHost> &known);
    QCoro::Task<void> menu(std::shared_ptr<vault::KnownHost> known);
    QCoro::Task<void> remove(std::shared_ptr<vault::KnownHost> known);
    QCoro::Task<void> importFile();
    // The last toast's text, for tests.
    const QString &lastMessage() const { return _lastMessage; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Brings the cards to the vault and the search as they are now.
    void refresh();
    void showSearch();
    QWidget *card(const kit::RowsModel &rows, int at);
    std::shared_ptr<vault::KnownHost> knownHost(const QString &id) const;
    void toast(const QString &text);

    app::OpenVault &_vault;
    QString _language;
    QString _query;
    QString _lastMessage;
    QLineEdit *_search = nullptr;
    QWidget *_searchStrip = nullptr;
    QWidget *_empty = nullptr;
    QWidget *_noMatch = nullptr;
    QWidget *_list = nullptr;
    QWidget *_note = nullptr;
    kit::RowsModel *_cards = nullptr;
    bool _searchShown = false;
};

// The page pushed by the phone vaults tab's Fingerprints row.
QWidget *makeFingerprintsPage(app::OpenVault &vault);

} // namespace mobile::snippets
