#include "app/AppEntry.h"
#include "app/channels/BinaryMessenger.h"
#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"

#include <QMainWindow>

#include <gtest/gtest.h>

TEST(AppStart, InitialisesTheCoreLibraryThroughTheBridge)
{
    QMainWindow window;
    channels::BinaryMessenger messenger;
    testing_support::awaitTask(app::appMain({&window, &messenger}));
    EXPECT_TRUE(core::Zelvik::instance().isInitialised());
    EXPECT_NE(core::Zelvik::instance().description().find("libzelvik.so"), std::string::npos);
}
