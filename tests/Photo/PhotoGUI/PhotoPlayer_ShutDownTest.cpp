// A photo model being destroyed must hear nothing more from the music centre's
// channel: the thumbnail store's shut-down pumps the thread's messages, and a
// channel notice dispatched there would reach a model whose concrete part is
// already gone.

#include "KivMediaCommunication/KivLinkMediaAccess.h"
#include "PhotoModelFixture.h"

namespace {

using namespace KivPhotoModelFixture;

// Stands for the channel's own delivery: when its posted message is dispatched
// it fires whatever change handler the channel holds at that moment.
class TLateNotice : public Platform::TMessageHandler {
public:
    explicit TLateNotice(TKivLinkMediaSac& sac) : m_Sac(sac) { m_Window.Create(*this); }
    void Post() { Platform::PostMessage(m_Window.Handle(), Platform::WM_USER, 0, 0); }
    void HandleMessage(Platform::TMessage& message) override {
        if (message.Msg != Platform::WM_USER)
            return;
        Delivered = true;
        if (m_Sac.OnChange) {
            TKivlinkMediaSacStream stream;
            m_Sac.OnChange(&m_Sac, "PhotoFavorites", stream);
        }
    }
    bool Delivered = false;

private:
    TKivLinkMediaSac& m_Sac;
    Platform::TMessageWindow m_Window;
};

class PhotoModelShutDownTest : public PhotoModelTest {};

TEST_F(PhotoModelShutDownTest, AChannelNoticeStillQueuedWhenTheModelGoesReachesNothing) {
    SetProductType(2);
    MakeShareRoot();
    m_Model = MakeModel();
    TKivLinkMediaSac* sac = m_Model->Sac();
    ASSERT_NE(sac, nullptr);
    ASSERT_TRUE(static_cast<bool>(sac->OnChange));

    TLateNotice notice(*sac);
    notice.Post();
    // Without the channel's handlers detached first, the abstract slot of the
    // half-destroyed model would end the test process here.
    m_Model.reset();
    EXPECT_TRUE(notice.Delivered) << "the notice was to be dispatched during the model's shut-down";
}

}  // namespace
