// QR codes through the real core library: the matrix of enrol.qrMatrix against the standard's
// known structure, and the view's error state for a text the core cannot encode.
#include "app/kit/QrCodeView.h"

#include "core_api/Zelvik.h"
#include "core_api/modules/Enrol.h"

#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

using namespace kit;

namespace {

struct RealCore : testing::Test {
    static void SetUpTestSuite()
    {
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
    }
};

bool dark(const wire::QrMatrix &m, int row, int col) { return m.modules[std::size_t(row) * m.size + std::size_t(col)]; }

// The 7×7 finder pattern (ISO/IEC 18004, 6.3.3): dark ring, light ring, dark 3×3 core; and the
// light separator around it inside the symbol.
void expectFinder(const wire::QrMatrix &m, int top, int left)
{
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            const bool ring = r == 0 || r == 6 || c == 0 || c == 6;
            const bool core = r >= 2 && r <= 4 && c >= 2 && c <= 4;
            EXPECT_EQ(dark(m, top + r, left + c), ring || core) << "finder at " << top << "," << left;
        }
    for (int i = -1; i <= 7; ++i)
        for (auto [r, c] : {std::pair{top - 1, left + i}, std::pair{top + 7, left + i}, std::pair{top + i, left - 1},
                            std::pair{top + i, left + 7}})
            if (r >= 0 && c >= 0 && r < int(m.size) && c < int(m.size)) {
                EXPECT_FALSE(dark(m, r, c));
            }
}

} // namespace

TEST_F(RealCore, MatrixHasTheStandardStructure)
{
    struct Case {
        std::string text;
        int version;
    } cases[] = {
        {"quorvane-enrol:1:abc", 2}, // 20 bytes: version 2 at level M holds 26
        {std::string(100, 'x'), 6},  // 100 bytes: version 6 at level M holds 106
        {"quorvane-enrol:1:ßé✓", 2}, // UTF-8 bytes kept as they are
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const wire::QrMatrix m = core::enrol::qrMatrix(c.text);
        ASSERT_EQ(int(m.size), 17 + 4 * c.version);
        ASSERT_EQ(m.modules.size(), std::size_t(m.size) * m.size);
        const int n = int(m.size);
        expectFinder(m, 0, 0);
        expectFinder(m, 0, n - 7);
        expectFinder(m, n - 7, 0);
        // Timing patterns alternate along row 6 and column 6 between the finders.
        for (int i = 8; i < n - 8; ++i) {
            EXPECT_EQ(dark(m, 6, i), i % 2 == 0);
            EXPECT_EQ(dark(m, i, 6), i % 2 == 0);
        }
        // The dark module beside the lower-left finder.
        EXPECT_TRUE(dark(m, 4 * c.version + 9, 8));
    }
}

TEST_F(RealCore, TooLongATextFailsWithTheCoresMessage)
{
    const std::string tooLong(4000, 'x');
    EXPECT_THROW(core::enrol::qrMatrix(tooLong), std::exception);

    // The view shows an error state and the process goes on.
    QrCodeView view(QString::fromStdString(tooLong), 200);
    ASSERT_TRUE(view.error());
    EXPECT_TRUE(view.error()->contains(QStringLiteral("too long")));
    EXPECT_FALSE(view.matrixView()->isVisibleTo(&view));
    view.setText(QStringLiteral("quorvane-enrol:1:ok"));
    EXPECT_FALSE(view.error());
    EXPECT_EQ(view.matrixView()->matrix().size, 21u + 4u);
    // The quiet zone: four light modules around the code inside the white card.
    EXPECT_GE(view.matrixView()->margin(), 4 * view.matrixView()->cellSize() - 1e-9);
}
