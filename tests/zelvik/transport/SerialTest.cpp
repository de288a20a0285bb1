// Serial sessions over a pair of pseudo-terminals joined by socat, which stand in for a cable:
// bytes both ways with the host's line ending and local echo, line settings (a rate change while
// the line is open), and the refusals a user meets (no access, a port in use, a missing device,
// a rate the system lacks, an adapter pulled out).

#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/serial/SerialLine.h"
#include "zelvik/transport/serial/SerialPorts.h"
#include "zelvik/transport/serial/SerialSession.h"
#include "zelvik/transport/ssh/QuestionRouter.h"

#include "tests/zelvik/transport/LineFixtures.h"
#include "tests/zelvik/transport/RecordingListener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace {

using namespace zelvik::serial;
using qv::test::RecordingListener;
using qv::test::SerialPair;
using zelvik::transport::ConnectError;

std::string openError(const std::string &path, SerialLine::OpenFn openFn = nullptr)
{
    try {
        SerialLine line(path, openFn);
    } catch (const ConnectError &error) {
        return error.what();
    }
    return "(opened)";
}

class SerialTest : public ::testing::Test {
protected:
    SerialConfig configFor(const std::string &path)
    {
        SerialConfig config;
        config.path = path;
        config.line.baudRate = 9600;
        return config;
    }

    SerialPair pair;
    zelvik::ssh::QuestionRouter router;
    RecordingListener listener{router};
};

struct EndingCase {
    LineEnding ending;
    bool localEcho;
    const char *typed;
    const char *onTheLine;
    const char *echoed; // "" for none
};

TEST_F(SerialTest, BytesPassBothWaysWithTheHostsLineEndingAndEcho)
{
    const EndingCase cases[] = {
        {LineEnding::Cr, false, "show\r", "show\r", ""},
        {LineEnding::Lf, false, "show\r", "show\n", ""},
        {LineEnding::CrLf, true, "ver\r", "ver\r\n", "ver\r\n"},
    };
    for (const EndingCase &c : cases) {
        SerialPair line;
        RecordingListener seen(router);
        SerialConfig config = configFor(line.nearPath());
        config.lineEnding = c.ending;
        config.localEcho = c.localEcho;
        SerialSession session(std::move(config), seen);
        session.start();
        ASSERT_TRUE(seen.waitConnected());
        session.write(c.typed);
        const std::string got = line.readFarUntil(c.onTheLine);
        EXPECT_EQ(got, c.onTheLine);
        line.writeFar("router> \xff\x01");
        ASSERT_TRUE(seen.waitOutput("router> \xff\x01")) << seen.output();
        if (*c.echoed) EXPECT_EQ(seen.output().find(c.echoed), 0u) << seen.output();
        else EXPECT_EQ(seen.output().find(c.typed), std::string::npos) << "echoed without local echo";
        session.close();
        const auto end = seen.waitClosed();
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->error);
    }
}

TEST_F(SerialTest, LineSettingsApplyAndTheRateChangesWhileOpen)
{
    SerialLine line(pair.nearPath());
    // A pseudo-terminal keeps the rate, stop bits and flow control it is given; it always
    // reports 8 data bits without parity, which a real UART would take as set.
    const auto kept = [](const LineSettings &s) { return std::make_tuple(s.baudRate, s.stopBits, s.flow); };
    LineSettings slow{9600, 7, Parity::Even, 2, FlowControl::Software};
    line.apply(slow);
    EXPECT_EQ(kept(line.current()), kept(slow));

    LineSettings fast{115200, 8, Parity::None, 1, FlowControl::Hardware};
    line.apply(fast);
    EXPECT_EQ(kept(line.current()), kept(fast));
    // The line still carries bytes at its new rate.
    ASSERT_EQ(::write(line.fd(), "at-115200", 9), 9);
    EXPECT_EQ(pair.readFarUntil("at-115200"), "at-115200");
}

TEST_F(SerialTest, ARateTheSystemLacksIsRefusedByName)
{
    SerialLine line(pair.nearPath());
    try {
        line.apply(LineSettings{14400, 8, Parity::None, 1, FlowControl::None});
        FAIL() << "14400 baud was taken";
    } catch (const ConnectError &error) {
        EXPECT_STREQ(error.what(),
                     "The line speed 14400 baud is not supported here. Choose one of the usual rates, "
                     "such as 9600 or 115200.");
    }
    for (uint32_t rate : offeredBaudRates()) {
        EXPECT_NO_THROW(line.apply(LineSettings{rate, 8, Parity::None, 1, FlowControl::None})) << rate;
    }
}

TEST_F(SerialTest, RefusalsTellTheUserWhatToDo)
{
    // The test runs as root, which no file permission stops: the refusal comes from the seam.
    const auto forbidden = [](const char *, int) -> int {
        errno = EACCES;
        return -1;
    };
    EXPECT_EQ(openError("/dev/ttyUSB7", forbidden),
              "You may not use the serial port /dev/ttyUSB7. Add your user to the dialout group (sudo usermod -aG "
              "dialout $USER), then log out and in again.");
    EXPECT_EQ(openError("/dev/qv-no-such-port"),
              "The serial port /dev/qv-no-such-port is not there. Plug in the adapter, or choose another port.");
    const std::string notATerminal = pair.nearPath() + ".txt";
    std::ofstream(notATerminal) << "x";
    EXPECT_EQ(openError(notATerminal), notATerminal + " is not a serial port.");
    std::filesystem::remove(notATerminal);
}

TEST_F(SerialTest, ASecondSessionOnABusyPortIsRefusedAndTheFirstGoesOn)
{
    SerialSession first(configFor(pair.nearPath()), listener);
    first.start();
    ASSERT_TRUE(listener.waitConnected());

    RecordingListener second(router);
    SerialSession other(configFor(pair.nearPath()), second);
    other.start();
    const auto refused = second.waitClosed();
    ASSERT_TRUE(refused && refused->error);
    EXPECT_EQ(*refused->error, "The serial port " + pair.nearPath() + " is in use by another program or session.");
    EXPECT_FALSE(second.connected());

    pair.writeFar("still-here");
    EXPECT_TRUE(listener.waitOutput("still-here"));
    first.close();
    ASSERT_TRUE(listener.waitClosed());
    // Once let go, the port opens again.
    EXPECT_EQ(openError(pair.nearPath()), "(opened)");
}

TEST_F(SerialTest, APulledAdapterEndsTheSessionWithAnError)
{
    SerialSession session(configFor(pair.nearPath()), listener);
    session.start();
    ASSERT_TRUE(listener.waitConnected());
    const std::string path = pair.nearPath();
    pair.stop();
    const auto end = listener.waitClosed();
    ASSERT_TRUE(end && end->error);
    EXPECT_EQ(end->error->rfind("The serial port " + path + " went away", 0), 0u) << *end->error;
    EXPECT_EQ(listener.closedCount(), 1);
}

TEST(SerialPorts, ListsStableNamesFirstAndOnlyTerminalsWithHardware)
{
    // A machine's layout in miniature: one USB adapter with a stable name, an absent legacy port,
    // a present one, and a virtual console.
    const auto root = std::filesystem::temp_directory_path() / ("qv-ports-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const auto dev = root / "dev";
    const auto sys = root / "sys";
    const auto byId = root / "by-id";
    for (const auto &folder :
         {dev, byId, sys / "ttyUSB0" / "device", sys / "ttyS0" / "device", sys / "ttyS1" / "device", sys / "tty1"}) {
        std::filesystem::create_directories(folder);
    }
    for (const char *node : {"ttyUSB0", "ttyS0", "ttyS1", "tty1"}) std::ofstream(dev / node) << "";
    std::ofstream(sys / "ttyS0" / "type") << "4\n";
    std::ofstream(sys / "ttyS1" / "type") << "0\n";
    std::filesystem::create_symlink(dev / "ttyUSB0", byId / "usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    std::filesystem::create_symlink(dev / "ttyUSB9", byId / "usb-gone-if00-port0"); // left behind

    const auto ports = listSerialPorts({byId.string(), sys.string(), dev.string()});
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].path, (byId / "usb-FTDI_FT232R_USB_UART_A1-if00-port0").string());
    EXPECT_NE(ports[0].description.find("ttyUSB0"), std::string::npos) << ports[0].description;
    EXPECT_EQ(ports[1].path, (dev / "ttyS0").string());
    std::filesystem::remove_all(root);
}

} // namespace
