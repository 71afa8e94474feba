// The dialog kit on the headless backend: message boxes at their sizes, the
// keys that end a dialog, the mouse, the scrolling text and a password field
// that never draws its text.

#include "Graphics/FormKit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Gdi/GdiText.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;
namespace G = Platform::Gdi;

namespace {

// Passes every text call to the real engine and keeps what was drawn.
class TRecordingEngine : public G::TGdiTextEngine {
public:
    explicit TRecordingEngine(G::TGdiTextEngine* real) : m_Real(real) {}
    int DrawTextEx(G::HDC dc, std::string& text, G::RECT& rect, uint32_t format) override {
        if (!(format & G::DT_CALCRECT))
            Drawn.push_back(text);
        return m_Real->DrawTextEx(dc, text, rect, format);
    }
    bool TextOut(G::HDC dc, int32_t x, int32_t y, const std::string& text) override {
        Drawn.push_back(text);
        return m_Real->TextOut(dc, x, y, text);
    }
    bool GetTextExtentPoint32(G::HDC dc, const std::string& text, G::SIZE& size) override {
        return m_Real->GetTextExtentPoint32(dc, text, size);
    }
    std::vector<std::string> Drawn;

private:
    G::TGdiTextEngine* m_Real;
};

class FormKitTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        G::InstallTextEngine();
    }
    void TearDown() override {
        for (TForm* form : m_Forms) TObject::Free(form);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    template <class T>
    T* Keep(T* form) {
        m_Forms.push_back(form);
        return form;
    }
    // A question with a default "&Yes" (mrYes) and a cancel "&No" (mrNo).
    TModalForm* Question() {
        TModalForm* form = Keep(new TModalForm(nullptr));
        form->SetClientSize(200, 100);
        form->AddLabel(G::RECT{10, 10, 190, 40}, "Go on?");
        form->AddButton(G::RECT{20, 60, 95, 83}, "&Yes", mrYes, TDefaultButton::Yes);
        TDialogButton* no = form->AddButton(G::RECT{105, 60, 180, 83}, "&No", mrNo);
        no->Cancel = true;
        return form;
    }
    void Key(TForm* form, uint16_t key) {
        m_Backend.KeyDown(*form->Window(), key);
        m_Backend.KeyUp(*form->Window(), key);
        PumpMessages();
    }

    THeadlessBackend m_Backend;
    std::vector<TForm*> m_Forms;
};

TEST_F(FormKitTest, MessageBoxesCentreTheirOkButtonUnderTheText) {
    struct TCase {
        TMessageBoxKind Kind;
        const char* Text;
    };
    const TCase cases[] = {
        {TMessageBoxKind::Information, "Saved."},
        {TMessageBoxKind::Error, "The file could not be written because the disk is full."},
        {TMessageBoxKind::TaskModal, "Line one\r\nLine two\r\nLine three"}};
    std::vector<int32_t> textHeights;
    for (const TCase& c : cases) {
        TModalForm* box = Keep(CreateMessageBox(nullptr, "KivPhoto", c.Text, c.Kind));
        EXPECT_EQ(box->Caption(), "KivPhoto");
        EXPECT_TRUE(box->WindowStyles().FixedSize);
        EXPECT_EQ(box->WindowStyles().TopMost, c.Kind == TMessageBoxKind::TaskModal);
        ASSERT_EQ(box->Controls().size(), 2u);
        TDialogButton* ok = box->DefaultButton();
        ASSERT_NE(ok, nullptr);
        const G::RECT r = ok->Bounds;
        EXPECT_EQ(r.right - r.left, 75);
        EXPECT_EQ(r.bottom - r.top, 23);
        EXPECT_EQ(r.left, (box->Width() - 75) / 2) << c.Text;
        EXPECT_EQ(box->Height() - r.bottom, 12);
        const G::RECT text = box->Controls()[0]->Bounds;
        EXPECT_EQ(r.top - text.bottom, 12);
        EXPECT_LE(text.right - text.left, 360);
        textHeights.push_back(text.bottom - text.top);
        EXPECT_EQ(box->Height(), 12 + textHeights.back() + 12 + 23 + 12);
    }
    EXPECT_EQ(textHeights[0], m_Forms[0]->Height() - 12 - 12 - 23 - 12);
    EXPECT_GE(textHeights[2], 3 * static_cast<TModalForm*>(m_Forms[2])->LineHeight() - 3) << "three lines";
    EXPECT_LT(textHeights[0], textHeights[2]);
}

TEST_F(FormKitTest, EnterAndEscapeEndTheDialog) {
    struct TCase {
        std::vector<uint16_t> Keys;
        int32_t Result;
    };
    const TCase cases[] = {{{VK_RETURN}, mrYes},
                           {{VK_ESCAPE}, mrNo},
                           {{VK_TAB, VK_RETURN}, mrNo},
                           {{VK_TAB, VK_TAB, VK_RETURN}, mrYes},
                           {{VK_TAB, VK_SPACE}, mrNo}};
    for (const TCase& c : cases) {
        TModalForm* form = Question();
        form->Show();
        PumpMessages();
        ASSERT_EQ(form->FocusedControl(), form->DefaultButton());
        for (uint16_t key : c.Keys) Key(form, key);
        EXPECT_EQ(form->ModalResult(), c.Result);
        EXPECT_FALSE(form->Visible());
    }
    // A message box has one button: both keys answer OK.
    for (uint16_t key : {VK_RETURN, VK_ESCAPE}) {
        TModalForm* box = Keep(CreateMessageBox(nullptr, "KivPlayer", "Done.", TMessageBoxKind::Information));
        box->Show();
        Key(box, key);
        EXPECT_EQ(box->ModalResult(), mrOk);
    }
}

TEST_F(FormKitTest, ShowModalAnswersWhatTheKeyChose) {
    TModalForm* form = Question();
    // The key waits in the window's queue until the modal loop runs.
    m_Backend.KeyDown(*form->Window(), VK_ESCAPE);
    EXPECT_EQ(form->ShowModal(), mrNo);
    EXPECT_FALSE(form->Visible());
}

TEST_F(FormKitTest, AClickIsAPressAndReleaseOverTheSameButton) {
    TModalForm* form = Question();
    form->Show();
    PumpMessages();
    m_Backend.MouseDown(*form->Window(), 0, 30, 70);
    m_Backend.MouseUp(*form->Window(), 0, 150, 70);
    PumpMessages();
    EXPECT_EQ(form->ModalResult(), mrNone) << "released over the other button";
    EXPECT_TRUE(form->Visible());
    m_Backend.Click(*form->Window(), 150, 70);
    PumpMessages();
    EXPECT_EQ(form->ModalResult(), mrNo);
}

TEST_F(FormKitTest, MemoKeepsLinesAndScrollsWithinThem) {
    TModalForm* form = Keep(new TModalForm(nullptr));
    form->SetClientSize(200, 200);
    TDialogMemo* memo = form->AddMemo(G::RECT{0, 0, 200, 4 + 5 * form->LineHeight()});
    memo->SetText("a\r\nb\nc\r\n\r\nd");
    EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(memo->Text(), "a\r\nb\r\nc\r\n\r\nd");
    std::string many;
    for (int i = 0; i < 20; ++i) many += (i ? "\r\n" : "") + std::to_string(i);
    memo->SetText(many);
    EXPECT_EQ(memo->VisibleLines(), 5);
    memo->SelectEnd();
    EXPECT_EQ(memo->TopLine(), 15);
    EXPECT_EQ(memo->SelStart(), static_cast<int32_t>(many.size()));
    EXPECT_EQ(memo->SelLength(), 0);
    struct TStep {
        uint16_t Key;
        int32_t Top;
    };
    for (const TStep step : {TStep{VK_DOWN, 15}, TStep{VK_UP, 14}, TStep{VK_PRIOR, 9}, TStep{VK_HOME, 0},
                             TStep{VK_UP, 0}, TStep{VK_NEXT, 5}, TStep{VK_END, 15}}) {
        uint16_t key = step.Key;
        memo->KeyDown(key);
        EXPECT_EQ(memo->TopLine(), step.Top) << step.Key;
    }
    memo->Wheel(WHEEL_DELTA);
    EXPECT_EQ(memo->TopLine(), 12);
    memo->DeleteLine(0);
    EXPECT_EQ(memo->Lines().front(), "1");
}

TEST_F(FormKitTest, APasswordFieldNeverDrawsItsText) {
    TRecordingEngine recorder(G::GetTextEngine());
    ASSERT_NE(G::GetTextEngine(), nullptr);
    G::SetTextEngine(&recorder);
    TModalForm* form = Keep(new TModalForm(nullptr));
    form->SetClientSize(220, 80);
    form->AddLabel(G::RECT{10, 10, 210, 25}, "Password:");
    TDialogEdit* plain = form->AddEdit(G::RECT{10, 28, 210, 48});
    TDialogEdit* secret = form->AddEdit(G::RECT{10, 52, 210, 72}, TEditMask::Password);
    form->Show();
    form->FocusControl(plain);
    m_Backend.Type(*form->Window(), "visible");
    PumpMessages();
    form->FocusControl(secret);
    m_Backend.Type(*form->Window(), "hunter2\xC3\xA9");
    PumpMessages();
    Key(form, VK_BACK);
    m_Backend.Type(*form->Window(), "x");
    PumpMessages();
    form->Refresh();
    G::SetTextEngine(nullptr);
    G::InstallTextEngine();

    EXPECT_EQ(plain->Text, "visible");
    EXPECT_EQ(secret->Text, "hunter2x");
    EXPECT_EQ(secret->ShownText(), "********");
    auto drew = [&](const std::string& part) {
        return std::any_of(recorder.Drawn.begin(), recorder.Drawn.end(),
                           [&](const std::string& s) { return s.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(drew("visible"));
    EXPECT_TRUE(drew("********"));
    for (const char* part : {"hunter", "2x", "h", "x"}) EXPECT_FALSE(drew(part)) << part;
}

}  // namespace
