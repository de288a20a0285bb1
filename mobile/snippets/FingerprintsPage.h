#pragma once

// The phone page of the accepted server keys of the vault scope: one card each (the place, the
// fingerprint, the key type) as tiles or rows, searched, sorted and grouped by the list choice;
// a tap copies the fingerprint, a long press offers copy and delete, a swipe deletes; a removed
// key is asked about again on the next connection; a known_hosts file picked by the user is read
// by the core and merged by applyKnownHosts. Opened by the phone vaults tab.

#include "mobile/hosts/PageRebuilds.h"
#include "mobile/kit/GroupHeader.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace app {
class OpenVault;
}
namespace vault {
class KnownHost;
}

namespace mobile::hosts {
class CardSections;
}

namespace mobile::snippets {

// The key type as the phone names it: the curve's digits wherever "nistp" stands ("ECDSA 256"
// for a security key's ECDSA type too), else as the desktop does.
QString fingerprintAlgorithmLabel(const QString &algorithm);

// Keys "fingerprints-page", "fingerprints-import", "fingerprints-search",
// "list-options-fingerprints", "fingerprints-empty-import", "fingerprints-no-match",
// "fingerprints-footnote", "list-section-fingerprints-<key>", "fingerprint-<host>:<port>",
// "fingerprint-delete-<host>:<port>" and the menu rows "fingerprint-menu-copy" and
// "fingerprint-menu-delete".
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
    // The places listed now, section by section, and the sections' titles.
    const QStringList &listed() const { return _listed; }
    const QStringList &sectionTitles() const { return _titles; }
    // Follows the vault and the list choice now instead of at the next turn of the event loop.
    void rebuildNow() { refresh(); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Card;

    void refresh();
    QWidget *card(const Card &card);
    void toast(const QString &text);
    QCoro::Task<void> listOptions();

    app::OpenVault &_vault;
    QString _language;
    QString _query;
    QString _lastMessage;
    QWidget *_page = nullptr;
    QWidget *_searchRow = nullptr;
    QLineEdit *_search = nullptr;
    QWidget *_scopeRow = nullptr;
    QWidget *_noteRow = nullptr;
    hosts::CardSections *_cards = nullptr;
    std::optional<ListStates> _states;
    QStringList _listed;
    QStringList _titles;
    hosts::PageRebuilds _rebuilds;
};

// The page pushed by the phone vaults tab's Fingerprints row.
QWidget *makeFingerprintsPage(app::OpenVault &vault);

} // namespace mobile::snippets
