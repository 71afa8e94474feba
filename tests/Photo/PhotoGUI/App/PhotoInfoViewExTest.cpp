// The photo form's info panel gives the keyboard focus back to a list view
// when an editor closes: not while a list view has it, otherwise 250 ms later
// (fake clock) to the list that had it or list A; one queued restore at a
// time, and an immediate restore before the panel goes.

#include <memory>
#include <vector>

#include "../../../Graphics/KivBitmapTestHost.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/App/PhotoInfoViewEx.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

class TNodeOnlyView : public IPhotoInfoPhotoView {
public:
    TKivBitmap* InfoPhotoNode() override { return Node.get(); }
    void InfoShowFile(const std::string&, TPhotoInfoShow) override {}
    void InfoShowNothing() override {}
    std::string InfoCurrentFileName() override { return {}; }
    std::shared_ptr<Platform::Imaging::IKivPhototagger2> InfoPhotoTagger() override { return nullptr; }
    TOwned<TKivBitmap> Node{new TKivBitmap()};
};

// Two list views; FocusListView(nullptr) is list A.
class TFakeForm : public IPhotoInfoFocusForm {
public:
    TObject* GetFocusedListView() override { return Focused; }
    void FocusListView(TObject* listView) override {
        Given.push_back(listView ? listView : &ListA);
        if (TakeFocus)
            Focused = Given.back();
    }
    // Off: the list never gets it, so every restore that runs is seen.
    bool TakeFocus = true;
    TObject ListA, ListB;
    TObject* Focused = nullptr;
    std::vector<TObject*> Given;
};

class PhotoInfoViewExTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 300, 700);
        m_Root.reset(new TKivBitmap());
        m_Root->SetBounds(0, 0, 300, 700);
        m_View.reset(new TPhotoInfoViewEx(nullptr, &m_PhotoView, &m_Form));
        m_View->SetAlign(4, 4);
        m_View->SetParent(m_Root.get());
        m_Image->SetBitmap(m_Root.get());
        m_Image->SetVisible(true);
        PumpMessages();
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        m_View.reset();
        m_Root.reset();
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    // The template's events, as the body's editors fire them.
    void Open() { m_View->Template()->DoEditOpened(nullptr); }
    void Close() { m_View->Template()->DoEditClosed(nullptr); }
    void Wait(uint64_t ms) {
        m_Clock->Advance(ms);
        PumpMessages();
    }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TNodeOnlyView m_PhotoView;
    TFakeForm m_Form;
    TKivImage* m_Image = nullptr;
    TOwned<TKivBitmap> m_Root;
    TOwned<TPhotoInfoViewEx> m_View;
};

TEST_F(PhotoInfoViewExTest, FocusReturnsAQuarterSecondAfterTheEditorCloses) {
    struct TCase {
        const char* Name;
        bool ListFocusedAtOpen, ListFocusedAtClose;
        int ExpectedList;  // 0 none given, 1 list A, 2 list B
    };
    // In this order: what an opening remembers stays until another opening
    // finds a list with the focus.
    for (const TCase& c :
         {TCase{"nothing remembered", false, false, 1}, TCase{"list keeps the focus", true, true, 0},
          TCase{"the remembered list", true, false, 2}}) {
        SCOPED_TRACE(c.Name);
        m_Form.Given.clear();
        m_Form.Focused = c.ListFocusedAtOpen ? &m_Form.ListB : nullptr;
        Open();
        if (c.ListFocusedAtOpen) {
            EXPECT_EQ(m_View->SavedFocus(), &m_Form.ListB);
        }
        m_Form.Focused = c.ListFocusedAtClose ? &m_Form.ListB : nullptr;
        Close();
        EXPECT_TRUE(m_View->RestoreQueued());
        Wait(TPhotoInfoViewEx::RestoreDelayMs - 1);
        EXPECT_TRUE(m_Form.Given.empty());
        Wait(1);
        EXPECT_FALSE(m_View->RestoreQueued());
        TObject* expected[] = {nullptr, &m_Form.ListA, &m_Form.ListB};
        if (c.ExpectedList == 0) {
            EXPECT_TRUE(m_Form.Given.empty());
        } else {
            ASSERT_EQ(m_Form.Given.size(), 1u);
            EXPECT_EQ(m_Form.Given[0], expected[c.ExpectedList]);
        }
    }
}

TEST_F(PhotoInfoViewExTest, OneQueuedRestoreAndOneAtTheEnd) {
    Open();
    Close();
    // An editor opening again drops the queued restore.
    Open();
    EXPECT_FALSE(m_View->RestoreQueued());
    Wait(1000);
    EXPECT_TRUE(m_Form.Given.empty());
    // Two closes queue one restore.
    m_Form.TakeFocus = false;
    Close();
    Wait(100);
    Close();
    Wait(TPhotoInfoViewEx::RestoreDelayMs);
    EXPECT_EQ(m_Form.Given.size(), 1u);
    // The panel going restores at once.
    m_Form.Focused = nullptr;
    m_Form.Given.clear();
    Open();
    m_Form.Focused = nullptr;
    m_Image->SetBitmap(nullptr);
    m_View.reset();
    ASSERT_EQ(m_Form.Given.size(), 1u);
    EXPECT_EQ(m_Form.Given[0], &m_Form.ListA);
}

}  // namespace
