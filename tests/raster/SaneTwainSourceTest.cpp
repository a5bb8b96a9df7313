// A SANE scanner behind the TWAIN session: SANE's own "test" backend scans a page, which arrives
// through the transfer-ready event. tools/setup.sh installs libsane; without it the test skips.
#include "common/SaneTestBackend.h"
#include "raster/RasterImage.h"
#include "raster/SaneTwainSource.h"
#include "raster/TwainManager.h"
#include "raster/TwainSession.h"

#include <gtest/gtest.h>

namespace {

class PageSession : public TwainSession {
public:
    int32_t width = 0, height = 0, bitsPerPixel = 0, pixelsPerMetre = 0, infoDpi = 0;
    void ImageReceived(TW_HANDLE dib, const TW_IMAGEINFO& info) override
    {
        RasterImage page;
        ASSERT_TRUE(page.LoadFromHDIB(static_cast<const uint8_t*>(TwainLock(dib)), TwainSize(dib)));
        width = page.Width();
        height = page.Height();
        bitsPerPixel = page.BitsPerPixel();
        pixelsPerMetre = page.GetXPelsPerMeter();
        infoDpi = info.XResolution.Whole;
    }
};

} // namespace

TEST(SaneTwainSource, TheTestBackendScansAPage)
{
    if (!SaneIsInstalled())
        GTEST_SKIP() << "libsane is not installed";
    ScratchDir config;
    UseSaneTestBackend(config, 2);
    RegisterTwainSourceProvider("sane", &MakeSaneTwainSources);

    // Two scanners of the same make and model are listed under names of their own.
    const std::vector<std::unique_ptr<TwainDataSource>> listed = MakeSaneTwainSources();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(std::string(listed[0]->Identity().ProductName), "Noname frontend-tester");
    EXPECT_EQ(std::string(listed[1]->Identity().ProductName), "Noname frontend-tester #2");

    WaitingWindow window;
    {
        PageSession session;
        session.parentWindow = &window;
        TwainThreadProc(&session);
        ASSERT_TRUE(session.HasSource());
        EXPECT_NE(std::string(session.SourceIdentity().ProductName).find("frontend-tester"), std::string::npos)
            << session.SourceIdentity().ProductName;
        ASSERT_TRUE(session.Acquire(-1));
        TwainMessage message;
        ASSERT_TRUE(window.Next(message));
        EXPECT_TRUE(session.ProcessMessage(message));
        EXPECT_EQ(session.width, 157);  // 80 mm at 50 dots per inch
        EXPECT_EQ(session.height, 196);
        EXPECT_EQ(session.bitsPerPixel, 24);
        // The scanner's resolution comes with the page: 50 dots per inch, in pixels a metre.
        EXPECT_EQ(session.pixelsPerMetre, 1969);
        EXPECT_EQ(session.infoDpi, 50);
        EXPECT_FALSE(session.IsSourceOpen());
    }
    RegisterTwainSourceProvider("sane", nullptr);
}
