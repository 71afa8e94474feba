#include <gtest/gtest.h>

#include "Graphics/KivBitmapTypes.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

TEST(KivBitmapKeys, KeyDataToShiftStateReadsShiftAndCtrlFromTheWindowSystem) {
    THeadlessBackend backend;
    SetBackend(&backend);
    struct Case {
        uint32_t modifiers;
        uint32_t keyData;
        TShiftState expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {ShiftShift, 0, ssShift},
        {ShiftCtrl, 0, ssCtrl},
        {0, 1u << 29, ssAlt},  // alt comes from the key data, not the key state
        {ShiftShift | ShiftCtrl, 1u << 29, TShiftState(ssShift | ssCtrl | ssAlt)},
    };
    for (const auto& c : cases) {
        backend.SetModifiers(c.modifiers);
        EXPECT_EQ(KeyDataToShiftState(c.keyData), c.expected) << c.modifiers << " " << c.keyData;
    }
    SetBackend(nullptr);
}
