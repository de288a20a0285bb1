#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vault {
class AppData;
class Host;
} // namespace vault

namespace mobile {
class PhoneNavigator;
}

namespace mobile::keys {

// The phone's server chooser of "Add to a server": a large-title page with one tile per server
// of every vault that has an address (sorted by title, case aside), a tap choosing it. What is
// done with the chosen server is the key page's. Keys: "export-page", "export-to-" + host id.
class ExportKeyPage final : public QWidget {
    Q_OBJECT

public:
    ExportKeyPage(const vault::AppData &data, const QString &language,
                  std::function<void(std::shared_ptr<vault::Host>)> onChosen, QWidget *parent = nullptr);
    ~ExportKeyPage() override;

    // Pushes the page on the navigator; the chosen server, or none once the user goes back.
    static QCoro::Task<std::shared_ptr<vault::Host>> ask(PhoneNavigator &navigator, const vault::AppData &data,
                                                         QString language);

Q_SIGNALS:
    void chosen(std::shared_ptr<vault::Host> host);
    // The page goes (popped by a choice or by going back).
    void closing();
};

} // namespace mobile::keys
