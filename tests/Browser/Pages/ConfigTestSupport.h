#pragma once
// A settings editor and page for the page tests, over the real registry
// store of the test's KIV_ROOT.
//
// Values of TTestEditor (key TestKey):
//   0 "Flag"   Boolean, default True
//   1 "Count"  integer, default 7
//   2 "Name"   text,    default "abc"
//   3 "Off"    Boolean, default False

#include <memory>
#include <string>
#include <vector>

#include "Browser/Pages/ConfigRegistryEditor.h"
#include "Browser/Pages/ConfigView.h"
#include "KivMediaCommunication/KivUtils.h"

namespace ConfigTest {

inline constexpr const char* TestKey = "Software\\Arvelon\\KivTest\\Config";

// What the editors of one test did: the indexes written, in order.
struct TEditorLog {
    std::vector<int32_t> Writes;
    bool FailWrites = false;
};

class TTestEditor : public TConfigRegistryEditor {
public:
    explicit TTestEditor(TEditorLog* log = nullptr) : TConfigRegistryEditor(TestKey), m_Log(log) {}

    void ReadValue(int32_t index, TConfigValue& value) override {
        if (GetValueName(index).empty())
            return;
        EnsureValue(index);
        value = ReadTypedValue(GetValueName(index), GetDefault(index));
    }
    std::string GetValueName(int32_t index) override {
        static const char* const names[] = {"Flag", "Count", "Name", "Off"};
        return index >= 0 && index < 4 ? names[index] : "";
    }
    TConfigValue GetDefault(int32_t index) override {
        switch (index) {
            case 0:
                return true;
            case 1:
                return int32_t(7);
            case 2:
                return std::string("abc");
            default:
                return false;
        }
    }
    void WriteValue(int32_t index, const TConfigValue& value) override {
        if (GetValueName(index).empty())
            return;
        if (m_Log && m_Log->FailWrites)
            throw Platform::ERegistryException("Failed to set data for '" + GetValueName(index) + "'");
        if (m_Log)
            m_Log->Writes.push_back(index);
        WriteTypedValue(GetValueName(index), value);
    }

private:
    TEditorLog* m_Log;
};

// The rows a test page is made of.
enum class TRowKind { OkCancel, Value, Plain };
struct TRowPlan {
    TRowKind Kind;
    int32_t ValueIndex = 0;
    uint8_t Darken = 0;
};

class TTestPage : public TConfigView {
public:
    TTestPage(TEditorLog* log, const std::vector<TRowPlan>& rows) : m_Log(log) {
        for (const TRowPlan& plan : rows) {
            TConfigViewItem* row = nullptr;
            if (plan.Kind == TRowKind::OkCancel)
                row = new TConfigViewOkCancelItem();
            else if (plan.Kind == TRowKind::Value)
                row = new TConfigViewValueItem();
            else
                row = new TConfigViewItem();
            if (auto* bound = dynamic_cast<TConfigViewItemEx*>(row))
                bound->ValueIndex = plan.ValueIndex;
            row->SetDarken(plan.Darken);
            row->SetParent(ItemPanel());
        }
    }

    std::unique_ptr<TConfigRegistryEditor> CreateRegistryEditor() override {
        return std::make_unique<TTestEditor>(m_Log);
    }
    bool CanSave(TConfigViewItem* item) override { return !SkipSave || item != ItemPanel()->Items(0); }
    void PanelChanged() override { ++PanelChanges; }

    template <class T>
    T* Row(int32_t index) const {
        return dynamic_cast<T*>(ItemPanel()->Items(index));
    }

    // The first row is not written on the way out.
    bool SkipSave = false;
    int PanelChanges = 0;

private:
    TEditorLog* m_Log;
};

// Debug lines while it lives.
class TDebugLines {
public:
    TDebugLines() : m_Old(SetDebugSink([this](const std::string& line) { Lines.push_back(line); })) {}
    ~TDebugLines() { SetDebugSink(m_Old); }
    bool Contains(const std::string& text) const {
        for (const std::string& line : Lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> Lines;

private:
    TDebugSink m_Old;
};

}  // namespace ConfigTest
