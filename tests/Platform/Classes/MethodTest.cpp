#include "Platform/Classes/Method.h"

#include <gtest/gtest.h>

#include "Platform/Classes/Object.h"

namespace {

class TReceiver : public TObject {
public:
    int Calls = 0;
    TObject* LastSender = nullptr;
    void OnChange(TObject* sender) {
        ++Calls;
        LastSender = sender;
    }
    void OnOther(TObject*) { Calls += 100; }
    virtual int Twice(int v) const { return 2 * v; }
};

class TDerivedReceiver : public TReceiver {
public:
    int Twice(int v) const override { return 3 * v; }
};

int gFree = 0;
void FreeHandler(TObject*) {
    ++gFree;
}

}  // namespace

TEST(Method, EqualWhenSameObjectAndSameMemberFunction) {
    TReceiver r1, r2;
    TNotifyEvent a = TNotifyEvent::Bind(&r1, &TReceiver::OnChange);
    struct Case {
        TNotifyEvent other;
        bool equal;
    };
    const Case cases[] = {
        {TNotifyEvent::Bind(&r1, &TReceiver::OnChange), true},
        {TNotifyEvent::Bind(&r2, &TReceiver::OnChange), false},
        {TNotifyEvent::Bind(&r1, &TReceiver::OnOther), false},
        {TNotifyEvent(), false},
        {TNotifyEvent::Bind(&FreeHandler), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a == c.other, c.equal);
        EXPECT_EQ(a != c.other, !c.equal);
    }
    EXPECT_EQ(TNotifyEvent::Bind(&FreeHandler), TNotifyEvent::Bind(&FreeHandler));
    EXPECT_EQ(a.Data(), &r1);
}

TEST(Method, CallsTheBoundObjectAndRefusesWhenUnassigned) {
    TReceiver r;
    TObject sender;
    TNotifyEvent e = TNotifyEvent::Bind(&r, &TReceiver::OnChange);
    ASSERT_TRUE(e.IsAssigned());
    e(&sender);
    EXPECT_EQ(r.Calls, 1);
    EXPECT_EQ(r.LastSender, &sender);

    TNotifyEvent none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none == nullptr);
    EXPECT_THROW(none(&sender), std::bad_function_call);
    TNotifyEvent nullObject = TNotifyEvent::Bind(static_cast<TReceiver*>(nullptr), &TReceiver::OnChange);
    EXPECT_FALSE(nullObject.IsAssigned());

    TNotifyEvent f = TNotifyEvent::Bind(&FreeHandler);
    f(nullptr);
    EXPECT_EQ(gFree, 1);
}

TEST(Method, VirtualMembersDispatchAndDerivedObjectsBindToBaseMembers) {
    TDerivedReceiver d;
    auto twice = TMethod<int(int)>::Bind(&d, &TReceiver::Twice);
    EXPECT_EQ(twice(5), 15);
    const TReceiver& asBase = d;
    auto viaConst = TMethod<int(int)>::Bind(&asBase, &TReceiver::Twice);
    EXPECT_EQ(viaConst, twice);
}
