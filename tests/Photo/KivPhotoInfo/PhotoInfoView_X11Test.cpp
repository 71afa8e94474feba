// The photo info panel under a private Xvfb, for a person to look at: on the
// PC with the date row's calendar open (bin/PhotoInfoCalendarX11.bmp) and on
// television (bin/PhotoInfoTvX11.bmp). Each picture is what the server shows,
// compared with what the toolkit composed.

#include <string>

#include "../../Graphics/KivBitmapTestHost.h"
#include "../../Platform/Windowing/XvfbServer.h"
#include "FakePlayerModel.h"
#include "Graphics/KivImage.h"
#include "ImageFixtures.h"
#include "KivTest.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Photo/KivPhotoInfo/PhotoInfoView.h"
#include "PhotoInfoFixture.h"
#include "Platform/Windowing/X11Backend.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;
using namespace PhotoInfoFixture;

namespace {

class PhotoInfoX11Test : public KivTest {};

TEST_F(PhotoInfoX11Test, PanelWithTheCalendarAndOnTelevision) {
    TXvfbServer server("800x800x24");
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        constexpr int32_t width = 300, height = 720;
        KivImageFixtures::TExifTags tags;
        tags.DateTimeOriginal = "2008:03:05 10:11:12";
        tags.Description = "Harbour at dusk";
        KivTestSupport::WriteFile(DriveC() + "/a.jpg",
                                  KivImageFixtures::AddExif(KivImageFixtures::MakeJpeg(64, 48, 3), tags));
        TMusicFileItem record;
        record.Path = "C:\\a.jpg";
        record.Texts[1] = DateTimeToKeyString(EncodeDate(2008, 3, 5));
        record.Numbers = {64, 48, 24, 0};
        TDbId dbId;
        dbId.Make(2, 10, 77, 2);
        TFakePhotoView photoView;
        photoView.Node->SetColor(0x406080);
        TPlayerClass* model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
        auto* image = new TKivImage();
        image->SetBounds(20, 20, width, height);
        TOwned<TPhotoInfoView> view(new TPhotoInfoView(nullptr, &photoView));
        view->SetBounds(0, 0, width, height);
        view->SetInfo(model, record, dbId);
        image->SetBitmap(view.get());
        image->SetVisible(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        image->SetFocus();
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        TPhotoInfoBody* body = view->Template()->PhotoBody();
        body->DateRow()->OpenEdit();
        ASSERT_NE(body->DateRow()->Calendar(), nullptr);
        PumpMessages();
        const KivTestSupport::TX11Screenshot pc = KivTestSupport::TakeX11Screenshot(
            *backend, *image->Window(), width, height, "PhotoInfoCalendarX11.bmp");
        ASSERT_TRUE(pc.Captured);
        EXPECT_EQ(pc.Differences, 0) << "the server shows what was composed";
        EXPECT_TRUE(pc.Saved);
        // The chosen day, 5 March, black on white in the grid.
        TKivCalendar* grid = body->DateRow()->Calendar()->Calendar();
        const TRect cell = grid->CellRect(grid->Col(), grid->Row());
        const TPoint at = grid->PointToControl(TPoint{cell.Left + 1, cell.Top + 1});
        EXPECT_EQ(pc.At(at.X, at.Y, width), 0xFFFFFFu);

        body->DateRow()->CloseEdit();
        view->SetPresent(true);
        PumpMessages();
        const KivTestSupport::TX11Screenshot tv = KivTestSupport::TakeX11Screenshot(
            *backend, *image->Window(), width, height, "PhotoInfoTvX11.bmp");
        ASSERT_TRUE(tv.Captured);
        EXPECT_EQ(tv.Differences, 0);
        EXPECT_TRUE(tv.Saved);

        image->SetBitmap(nullptr);
        view.reset();
        TObject::Free(image);
        TObject::Free(model);
    }
    SetBackend(nullptr);
}

}  // namespace
