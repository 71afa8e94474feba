#include "KivMediaCommunication/KivObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>* gLog = nullptr;

class TNode : public TKivPersistent {
public:
    TNode(TKivObjects* objects, std::string name) : TKivPersistent(objects), Name(std::move(name)) {}
    ~TNode() override {
        if (gLog)
            gLog->push_back("~" + Name);
    }
    std::string Name;
};

class TPlainObject : public TKivObject {
public:
    TPlainObject(TKivObjects* objects, std::string name) : TKivObject(objects), Name(std::move(name)) {}
    ~TPlainObject() override {
        if (gLog)
            gLog->push_back("~" + Name);
    }
    std::string Name;
};

class TObserver : public TObject {
public:
    std::vector<std::string> Seen;
    TKivObjects* Watched = nullptr;

    void OnChange(TObject* sender) { Seen.push_back("change " + NameOf(sender)); }
    void OnDestroy(TObject* sender) {
        // The member is still whole while the handler runs (NameOf asks it).
        Seen.push_back("destroy " + NameOf(sender));
    }
    void OnChangeRemovingItself(TObject*) {
        Seen.push_back("once");
        Watched->Remove(TNotifyEvent::Bind(this, &TObserver::OnChangeRemovingItself), TNotifyEvent());
    }

    static std::string NameOf(TObject* o) {
        if (auto* n = dynamic_cast<TNode*>(o))
            return n->Name;
        if (auto* p = dynamic_cast<TPlainObject*>(o))
            return p->Name;
        return o ? o->ClassName() : "nil";
    }
};

class TLogScope {
public:
    explicit TLogScope(std::vector<std::string>& log) { gLog = &log; }
    ~TLogScope() { gLog = nullptr; }
};

}  // namespace

TEST(KivObjects, NotifyTrueFreesMembersLastAddedFirstAndTellsDestroyHandlers) {
    std::vector<std::string> log;
    TLogScope scope(log);
    TObject owner;
    TObserver observer;
    auto* objects = new TKivObjects(&owner);
    observer.Watched = objects;
    objects->Add(TNotifyEvent(), TNotifyEvent::Bind(&observer, &TObserver::OnDestroy));
    new TNode(objects, "a");
    new TPlainObject(objects, "b");
    new TNode(objects, "c");
    EXPECT_EQ(objects->Count(), 3);
    EXPECT_EQ(objects->GetOwner(), &owner);

    objects->Notify(true);
    EXPECT_EQ(objects->Count(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"~c", "~b", "~a"}));
    EXPECT_EQ(observer.Seen, (std::vector<std::string>{"destroy c", "destroy b", "destroy a"}));
    delete objects;
}

TEST(KivObjects, AMemberFreedOnItsOwnLeavesTheListAndTheListFreesTheRest) {
    std::vector<std::string> log;
    TLogScope scope(log);
    TObject owner;
    TObserver observer;
    {
        TKivObjects objects(&owner);
        observer.Watched = &objects;
        objects.Add(TNotifyEvent(), TNotifyEvent::Bind(&observer, &TObserver::OnDestroy));
        auto* a = new TNode(&objects, "a");
        new TNode(&objects, "b");
        EXPECT_EQ(a->GetObjects(), &objects);
        EXPECT_EQ(a->GetObjectOwner(), &owner);
        TObject::Free(a);
        EXPECT_EQ(objects.Count(), 1);
        EXPECT_EQ(observer.Seen, (std::vector<std::string>{"destroy a"}));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~a", "~b"}));
    EXPECT_EQ(observer.Seen.back(), "destroy b");
}

TEST(KivObjects, HandlersAreRemovedByIdentityAndAbsentOnesAreIgnored) {
    TObject owner;
    TObserver first, second;
    TKivObjects objects(&owner);
    auto change1 = TNotifyEvent::Bind(&first, &TObserver::OnChange);
    auto change2 = TNotifyEvent::Bind(&second, &TObserver::OnChange);
    objects.Add(change1, TNotifyEvent());
    objects.Add(change1, TNotifyEvent());  // once only
    objects.Add(change2, TNotifyEvent());
    auto* node = new TNode(&objects, "n");

    node->Change();
    // Same object and member function: removes first's handler only.
    objects.Remove(TNotifyEvent::Bind(&first, &TObserver::OnChange), TNotifyEvent());
    // Absent ones: nothing happens.
    objects.Remove(TNotifyEvent::Bind(&first, &TObserver::OnDestroy),
                   TNotifyEvent::Bind(&second, &TObserver::OnDestroy));
    objects.Remove(change1, TNotifyEvent());
    node->Change();
    objects.Notify(false);

    EXPECT_EQ(first.Seen, (std::vector<std::string>{"change n"}));
    EXPECT_EQ(second.Seen, (std::vector<std::string>{"change n", "change n", "change TObject"}));
}

TEST(KivObjects, AHandlerMayRemoveItselfWhileRunning) {
    TObject owner;
    TObserver observer;
    TKivObjects objects(&owner);
    observer.Watched = &objects;
    objects.Add(TNotifyEvent::Bind(&observer, &TObserver::OnChangeRemovingItself), TNotifyEvent());
    objects.Add(TNotifyEvent::Bind(&observer, &TObserver::OnChange), TNotifyEvent());
    objects.Notify(false);
    objects.Notify(false);
    EXPECT_EQ(observer.Seen, (std::vector<std::string>{"once", "change TObject", "change TObject"}));
}

TEST(KivObjects, UpdatesNestAndTheOutermostEndUpdateChangesOnce) {
    TObject owner;
    TObserver observer;
    TKivObjects objects(&owner);
    objects.Add(TNotifyEvent::Bind(&observer, &TObserver::OnChange), TNotifyEvent());
    auto* node = new TNode(&objects, "n");
    node->BeginUpdate();
    node->BeginUpdate();
    node->Change();
    node->EndUpdate();
    EXPECT_TRUE(observer.Seen.empty());
    EXPECT_EQ(node->GetUpdateCount(), 1);
    node->EndUpdate();
    EXPECT_EQ(observer.Seen, (std::vector<std::string>{"change n"}));
    node->EndUpdate();  // unbalanced: ignored
    EXPECT_EQ(node->GetUpdateCount(), 0);
    EXPECT_EQ(observer.Seen.size(), 1u);
}

TEST(KivObjects, ComponentsBelongToTheirOwnerAndTheirList) {
    std::vector<std::string> log;
    TObject listOwner;
    auto* objects = new TKivObjects(&listOwner);
    auto* form = new TKivComponent(nullptr, nullptr);
    auto* onList = new TKivComponent(form, objects);
    auto* control = new TKivCustomControl(form, nullptr);
    EXPECT_EQ(form->ComponentCount(), 2);
    EXPECT_TRUE(objects->Contains(onList));
    EXPECT_FALSE(onList->IsDestroying());
    EXPECT_FALSE(control->IsDestroying());
    // The list frees it: it leaves its owner component too.
    objects->Notify(true);
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->GetComponent(0), control);
    auto* again = new TKivComponent(form, objects);
    // The owner frees it: it leaves the list too.
    TObject::Free(form);
    EXPECT_FALSE(objects->Contains(again));
    delete objects;
}
