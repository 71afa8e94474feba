// Deleting entries from the extended form, headless, with real files under
// the test's drive C: the confirmed rows and their files go and nothing
// beside them, a cancel frees the pop-up and deletes nothing, the current
// entry steps on or is cleared, and a close request that arrives while the
// hidden pop-up is painted waits until the deletion has returned.

#include <filesystem>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/ListView/PopUpDeleteForm.h"
#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/Windowing/Headless.h"
#include "VirtualMusicFormEx_CopyTestSupport.h"
#include "Wait.h"

namespace {

namespace fs = std::filesystem;

class VirtualMusicFormExDeleteTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        Platform::RuntimeSubDir("msg");
        Platform::Windowing::SetBackend(&m_Backend);
        InitializeApplicationGlobal({});
        SetTVMode(false);
        // Files are deleted through the copy manager of the share products.
        SetProductType(2);
    }
    void TearDown() override {
        if (m_Form && !m_Destroyed)
            TObject::Free(m_Form);
        Platform::Windowing::PumpMessages();
        Application().ResetTerminated();
        Platform::Windowing::SetBackend(nullptr);
        SetProductType(3);
        KivTest::TearDown();
    }

    // View 1: groups 1..groups, each with filesPerGroup files named
    // C:\Media\G<g>\F<f>.jpg (file ids through the collection), each written
    // to disk, and a file beside them in every group's folder.
    void Build(int32_t groups, int32_t filesPerGroup) {
        TFileOpsModel** model = &m_Model;
        const std::string root = DriveC();
        auto player = [model, groups, filesPerGroup, root](TComponent*) -> TPlayerClass* {
            auto* made = TPlayerClass::Create<TFileOpsModel>(nullptr);
            made->AddView(1, "View 1");
            int32_t fileId = 0;
            for (int32_t g = 1; g <= groups; ++g) {
                made->AddGroup(1, g, "Group " + std::to_string(g));
                KivTestSupport::WriteFile(root + "/Media/G" + std::to_string(g) + "/beside.txt", "b");
                for (int32_t f = 0; f < filesPerGroup; ++f) {
                    ++fileId;
                    const std::string name = "F" + std::to_string(fileId) + ".jpg";
                    made->AddFile(1, g, fileId, name, "C:\\Media\\G" + std::to_string(g) + "\\" + name);
                    KivTestSupport::WriteFile(root + "/Media/G" + std::to_string(g) + "/" + name, "x");
                }
            }
            *model = made;
            return made;
        };
        m_Destroyed = false;
        m_Form = TForm::Create<TFileOpsForm>(nullptr, player);
        m_Form->Destroyed = &m_Destroyed;
        m_Form->SetAnimations(false);
        m_Form->ListViewA()->SetBounds(0, 0, 300, 480);
        m_Form->ListViewB()->SetBounds(300, 0, 300, 480);
        ListA()->ContentDbId = TDbId(1, -1, -1);
        m_Form->LoadAlbums(ListA(), TLoadProgress::Hidden);
        ListA()->SetFocus();
        // The remote's presentation: the lists keep a selection.
        ListA()->SetPresent(true);
        m_Form->SetActive(ListA());
    }
    TMusicListView* ListA() const { return m_Form->ListViewA()->List(); }
    bool OnDisk(int32_t group, const std::string& name) const {
        return fs::exists(DriveC() + "/Media/G" + std::to_string(group) + "/" + name);
    }
    bool Called(const std::vector<std::string>& calls, const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // Opens group g's row and selects its child at index (or the group row).
    TMusicListViewItem* Select(int32_t group, int32_t child = -1) {
        TMusicListViewItem* row = ListA()->GetItem(ListA()->IndexOfDbId(TDbId(1, group, -1)));
        if (child >= 0) {
            m_Form->RefreshListView(row);
            row->Expand(EScrollMotion::Jump);
            row = row->GetChild(child);
        }
        ListA()->SetSelectedItem(row);
        return row;
    }
    // Waits (pumping) until the copy manager has worked off its queue.
    bool WaitDeleted(int32_t group, const std::string& name) {
        return KivTestSupport::WaitUntil([&] {
            Platform::Windowing::PumpMessages();
            return !OnDisk(group, name);
        });
    }
    bool Confirming() const { return m_Form->StateHandler()->HasStates({stDeleteConfirm}); }

    Platform::Windowing::THeadlessBackend m_Backend;
    Platform::TScopedFakeClock m_Clock;
    TFileOpsForm* m_Form = nullptr;
    TFileOpsModel* m_Model = nullptr;
    bool m_Destroyed = false;
};

TEST_F(VirtualMusicFormExDeleteTest, ConfirmingAGroupDeletesItsRowsAndFilesAndNothingBeside) {
    Build(2, 2);
    Select(2);
    m_Form->ConfirmDeleteItems();
    ASSERT_NE(m_Form->DeleteWindow(), nullptr);
    EXPECT_TRUE(Confirming());
    EXPECT_EQ(m_Form->DeleteWindow()->Page()->MessageLabel->Caption().empty(), false);
    // A second request while the question is up asks nothing more.
    TPopUpDeleteWindow* shown = m_Form->DeleteWindow();
    m_Form->ConfirmDeleteGroup();
    EXPECT_EQ(m_Form->DeleteWindow(), shown);

    m_Form->DeleteWindow()->Page()->SelectFirstButton();
    m_Form->ExecuteDelete();
    EXPECT_EQ(m_Form->DeleteWindow(), nullptr);
    EXPECT_FALSE(Confirming());
    EXPECT_TRUE(Called(m_Model->Calls, "DeleteFiles 3 4"));
    EXPECT_TRUE(Called(m_Form->Calls, "BeforeDelete 2"));
    ASSERT_TRUE(WaitDeleted(2, "F3.jpg"));
    ASSERT_TRUE(WaitDeleted(2, "F4.jpg"));
    EXPECT_TRUE(OnDisk(2, "beside.txt"));
    EXPECT_TRUE(OnDisk(1, "F1.jpg"));
    EXPECT_TRUE(OnDisk(1, "F2.jpg"));
}

TEST_F(VirtualMusicFormExDeleteTest, TheFilesDeletedAreThoseAskedAboutEvenWhenTheSelectionMoved) {
    Build(2, 2);
    Select(1, 1);  // file 2
    m_Form->ConfirmDeleteGroup();
    ASSERT_NE(m_Form->DeleteWindow(), nullptr);
    EXPECT_EQ(m_Form->DeleteEntry().FileId, 2);
    // The selection moves while the question is up.
    Select(2);
    m_Form->DeleteWindow()->Page()->SelectFirstButton();
    m_Form->ExecuteDelete();
    EXPECT_TRUE(Called(m_Model->Calls, "DeleteFiles 2"));
    ASSERT_TRUE(WaitDeleted(1, "F2.jpg"));
    for (const char* name : {"F1.jpg", "beside.txt"}) EXPECT_TRUE(OnDisk(1, name)) << name;
    for (const char* name : {"F3.jpg", "F4.jpg"}) EXPECT_TRUE(OnDisk(2, name)) << name;
}

TEST_F(VirtualMusicFormExDeleteTest, CancelFreesThePopupAndDeletesNothing) {
    Build(1, 2);
    Select(1);
    m_Form->ConfirmDeleteGroup();
    ASSERT_NE(m_Form->DeleteWindow(), nullptr);
    // The second button holds the focus look from the start.
    m_Form->ExecuteDelete();
    EXPECT_EQ(m_Form->DeleteWindow(), nullptr);
    EXPECT_FALSE(Confirming());
    EXPECT_FALSE(Called(m_Form->Calls, "BeforeDelete 2"));
    for (const std::string& call : m_Model->Calls) EXPECT_NE(call.rfind("DeleteFiles", 0), 0u) << call;
    EXPECT_FALSE(m_Model->FileCopyManager()->HasPending());
    Platform::Windowing::PumpMessages();
    EXPECT_TRUE(OnDisk(1, "F1.jpg"));
    EXPECT_TRUE(OnDisk(1, "F2.jpg"));
    // Without the question up, Go does nothing.
    m_Form->ExecuteDelete();
    EXPECT_EQ(m_Form->DeleteWindow(), nullptr);
}

TEST_F(VirtualMusicFormExDeleteTest, DeletingTheCurrentFileStepsOnOrClearsIt) {
    // File 2 has a next file to step to; file 3 has none the model accepts
    // (it refuses the others), so the current file stays the deleted one and
    // is cleared.
    for (const int32_t fileId : {2, 3}) {
        SCOPED_TRACE(fileId);
        Build(1, 3);
        if (fileId == 3)
            m_Model->RefusedPlayFileIds = {1, 2};
        Select(1, fileId - 1);
        m_Form->CurrentPosition() = TDbId(1, 1, fileId);
        m_Form->CurrentGroup() = TDbId(1, 1, -1);
        m_Form->GetGroupEntries(TDbId(1, 1, -1), m_Form->GroupEntries());
        m_Form->ConfirmDeleteItems();
        ASSERT_NE(m_Form->DeleteWindow(), nullptr);
        m_Form->DeleteWindow()->Page()->SelectFirstButton();
        m_Form->ExecuteDelete();
        EXPECT_TRUE(Called(m_Form->Calls, "CurrentEntryDeleting " + std::to_string(fileId)));
        EXPECT_TRUE(Called(m_Model->Calls, "DeleteFiles " + std::to_string(fileId)));
        if (fileId == 3) {
            EXPECT_TRUE(m_Form->CurrentPosition().IsRoot());
            EXPECT_TRUE(Called(m_Form->Calls, "CurrentEntryDeleted -1"));
        } else {
            EXPECT_EQ(m_Form->CurrentPosition().FileId, 3);
            EXPECT_TRUE(Called(m_Form->Calls, "CurrentEntryDeleted 3"));
        }
        TObject::Free(m_Form);
        m_Form = nullptr;
    }
}

TEST_F(VirtualMusicFormExDeleteTest, DeletingTheOnlyGroupClearsTheCurrentEntry) {
    Build(1, 2);
    Select(1);
    m_Form->CurrentPosition() = TDbId(1, 1, 1);
    m_Form->CurrentGroup() = TDbId(1, 1, -1);
    m_Form->ConfirmDeleteGroup();
    m_Form->DeleteWindow()->Page()->SelectFirstButton();
    m_Form->ExecuteDelete();
    EXPECT_TRUE(Called(m_Form->Calls, "CurrentEntryDeleting 1"));
    EXPECT_TRUE(m_Form->CurrentPosition().IsRoot());
    EXPECT_TRUE(m_Form->CurrentGroup().IsRoot());
    EXPECT_TRUE(Called(m_Model->Calls, "DeleteFiles 1 2"));
}

TEST_F(VirtualMusicFormExDeleteTest, ACloseArrivingDuringThePumpRunsAfterTheDeletion) {
    Build(1, 2);
    struct TKeep : TObject {
        std::vector<std::string>* Calls = nullptr;
        void Close(TObject*, TCloseAction& action) {
            Calls->push_back("Close");
            action = TCloseAction::Hide;
        }
    } keep;
    keep.Calls = &m_Form->Calls;
    m_Form->OnClose = TCloseEvent::Bind(&keep, &TKeep::Close);
    Select(1, 0);
    m_Form->ConfirmDeleteItems();
    m_Form->DeleteWindow()->Page()->SelectFirstButton();
    Platform::PostMessage(m_Form->Handle(), Platform::Windowing::WM_CLOSE, 0, 0);
    m_Form->OnBeforeDelete = [this] { m_Form->Calls.push_back("Pumped"); };
    m_Form->ExecuteDelete();
    EXPECT_FALSE(Called(m_Form->Calls, "Close"));
    EXPECT_TRUE(Called(m_Form->Calls, "Pumped"));
    EXPECT_EQ(m_Form->DeleteWindow(), nullptr);
    Platform::Windowing::PumpMessages();
    EXPECT_TRUE(Called(m_Form->Calls, "Close"));
    m_Form->OnClose = nullptr;
}

}  // namespace
