#include "data/vault/Host.h"

#include <gtest/gtest.h>

TEST(HostTitle, LabelElseAddressElseWhatTheHostIs)
{
    using vault::HostProtocol;
    const struct {
        const char *label, *address;
        HostProtocol protocol;
        const char *language, *title, *titleIn;
    } cases[] = {
        {"db", "10.0.0.9", HostProtocol::ssh, "en", "db", "db"},
        {"", "10.0.0.9", HostProtocol::ssh, "en", "10.0.0.9", "10.0.0.9"},
        // Not trimmed: a label of blanks is the label.
        {" ", "10.0.0.9", HostProtocol::ssh, "en", " ", " "},
        {"", "", HostProtocol::ssh, "en", "New server", "New server"},
        {"", "", HostProtocol::telnet, "es", "Nuevo servidor", "Nuevo servidor"},
        // While it is being made a serial host is a new server too.
        {"", "", HostProtocol::serial, "en", "Serial console", "New server"},
        {"", "", HostProtocol::serial, "fr", "Console série", "Nouveau serveur"},
        {"", "", HostProtocol::serial, "xx", "Serial console", "New server"},
        {"Bench", "", HostProtocol::serial, "it", "Bench", "Bench"},
    };
    for (const auto &c : cases) {
        vault::Host host;
        host.label = QString::fromUtf8(c.label);
        host.address = QString::fromUtf8(c.address);
        host.protocol = c.protocol;
        const QString language = QString::fromLatin1(c.language);
        EXPECT_EQ(host.title(language), QString::fromUtf8(c.title)) << c.label << "|" << c.address << "|" << c.language;
        EXPECT_EQ(host.titleIn(language), QString::fromUtf8(c.titleIn))
            << c.label << "|" << c.address << "|" << c.language;
    }
}
