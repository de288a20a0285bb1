// Not compiled: a phone list made whole on every change, held off while a row is open.
#include "mobile/hosts/PhoneList.h"

void PlantedPage::build()
{
    // fault:
    auto *hold = new SwipeHold(this, [this] { rebuild(); });
    connect(&_vault.data(), &vault::AppData::updated, hold, [hold] { hold->request(); });
}

void PlantedPage::rebuild()
{
    hosts::clearRows(_body);
    // fault:
    _body->addWidget(hosts::cardGrid(cards, tiles, _columns, QStringLiteral("planted-grid")));
}

// Fine: the cards follow a model.
void PlantedPage::refresh() { _cards->setSections(std::move(parts), tiles, _columns); }
