#include "Platform/Classes/Collection.h"
#include "Platform/Classes/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its destruction in a shared log.
class TLoggedComponent : public TComponent {
public:
    TLoggedComponent(TComponent* owner, std::string tag, std::vector<std::string>& log)
        : TComponent(owner), m_TagText(std::move(tag)), m_Log(log) {}
    ~TLoggedComponent() override { m_Log.push_back(m_TagText); }

    std::vector<std::string> Notices;

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        Notices.push_back((operation == TOperation::opInsert ? "+" : "-") + component->GetName());
    }

private:
    std::string m_TagText;
    std::vector<std::string>& m_Log;
};

// Asks its owner's other children for their names while being freed: only safe
// when the owner is still whole, which Free guarantees.
class TDestroyingProbe : public TComponent {
public:
    TDestroyingProbe(TComponent* owner, bool& sawDestroying) : TComponent(owner), m_Saw(sawDestroying) {}
    ~TDestroyingProbe() override { m_Saw = Owner() == nullptr; }

private:
    bool& m_Saw;
};

}  // namespace

TEST(Component, OwnerFreesWhatItOwnsLastCreatedFirst) {
    std::vector<std::string> log;
    auto* owner = new TLoggedComponent(nullptr, "owner", log);
    auto* a = new TLoggedComponent(owner, "a", log);
    new TLoggedComponent(owner, "b", log);
    new TLoggedComponent(a, "a.1", log);  // grandchild, freed with a
    new TLoggedComponent(owner, "c", log);
    ASSERT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(a->GetComponentIndex(), 0);

    TObject::Free(owner);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a.1", "a", "owner"}));
}

TEST(Component, ChildFreedFirstLeavesItsOwnerAndOwnerHearsOfIt) {
    std::vector<std::string> log;
    auto* owner = new TLoggedComponent(nullptr, "owner", log);
    auto* a = new TLoggedComponent(owner, "a", log);
    a->SetName("Alpha");
    auto* b = new TLoggedComponent(owner, "b", log);
    b->SetName("Beta");

    TObject::Free(a);
    ASSERT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->GetComponent(0), b);
    EXPECT_EQ(owner->Notices.back(), "-Alpha");

    // A plain delete works as well.
    delete b;
    EXPECT_EQ(owner->ComponentCount(), 0);
    TObject::Free(owner);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "owner"}));
}

TEST(Component, OwnedComponentsLeaveTheirOwnerBeforeTheyAreFreed) {
    bool sawOwnerGone = false;
    auto* owner = new TComponent(nullptr);
    new TDestroyingProbe(owner, sawOwnerGone);
    TObject::Free(owner);
    // The probe was removed from its owner before it was freed.
    EXPECT_TRUE(sawOwnerGone);
}

TEST(Component, NamesAreUniqueWithinAnOwnerIgnoringCase) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Player");
    EXPECT_EQ(owner.FindComponent("PLAYER"), a);
    EXPECT_THROW(b->SetName("player"), EComponentError);
    EXPECT_THROW(b->SetName("1bad"), EComponentError);
    b->SetName("Player2");
    EXPECT_EQ(owner.FindComponent("player2"), b);
    a->SetName("");
    EXPECT_EQ(owner.FindComponent("Player"), nullptr);
    try {
        b->SetName("a b");
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(), "'a b' is not a valid component name");
    }
}

TEST(Component, FreeNotificationTellsTheOtherSide) {
    std::vector<std::string> log;
    auto* watcher = new TLoggedComponent(nullptr, "watcher", log);
    auto* watched = new TLoggedComponent(nullptr, "watched", log);
    watched->SetName("Watched");
    watcher->FreeNotification(watched);
    TObject::Free(watched);
    EXPECT_EQ(watcher->Notices, (std::vector<std::string>{"-Watched"}));
    TObject::Free(watcher);
}

TEST(Component, InsertComponentMovesBetweenOwners) {
    TComponent first(nullptr);
    TComponent second(nullptr);
    auto* c = new TComponent(&first);
    second.InsertComponent(c);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(second.ComponentCount(), 1);
    EXPECT_EQ(c->Owner(), &second);
    EXPECT_THROW(second.GetComponent(1), EListError);
}

namespace {

class TCommandItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    ~TCommandItem() override { ++Freed; }
    void Assign(TPersistent* source) override {
        if (auto* other = dynamic_cast<TCommandItem*>(source)) {
            CommandName = other->CommandName;
            return;
        }
        TCollectionItem::Assign(source);
    }
    std::string CommandName;
    static int Freed;
};
int TCommandItem::Freed = 0;

class TCountingCollection : public TOwnedCollection {
public:
    using TOwnedCollection::TOwnedCollection;
    int Updates = 0;

protected:
    void Update(TCollectionItem*) override { ++Updates; }
};

}  // namespace

TEST(Collection, OwnsItsItemsAndKnowsItsOwner) {
    TComponent client(nullptr);
    TCommandItem::Freed = 0;
    {
        TOwnedCollection commands(&client, CollectionItemClassOf<TCommandItem>);
        EXPECT_EQ(commands.GetOwner(), &client);
        auto* play = static_cast<TCommandItem*>(commands.Add());
        play->CommandName = "Play";
        auto* stop = commands.ItemAs<TCommandItem>(commands.Add()->GetIndex());
        stop->CommandName = "Stop";
        auto* first = static_cast<TCommandItem*>(commands.Insert(0));
        first->CommandName = "Menu";
        EXPECT_EQ(commands.Count(), 3);
        EXPECT_EQ(commands.ItemAs<TCommandItem>(0)->CommandName, "Menu");
        EXPECT_EQ(play->GetIndex(), 1);
        EXPECT_EQ(commands.FindItemID(play->GetID()), play);
        EXPECT_NE(play->GetID(), stop->GetID());
        EXPECT_EQ(play->GetCollection(), &commands);
        EXPECT_EQ(play->GetOwner(), &commands);

        // An item freed on its own leaves the collection.
        TObject::Free(play);
        EXPECT_EQ(commands.Count(), 2);
        EXPECT_EQ(TCommandItem::Freed, 1);

        commands.Delete(0);
        EXPECT_EQ(commands.Count(), 1);
        EXPECT_THROW(commands.GetItem(5), EListError);
    }
    EXPECT_EQ(TCommandItem::Freed, 3);
}

TEST(Collection, AssignCopiesItemsAndUpdatesAreHeldInBeginEndUpdate) {
    TComponent client(nullptr);
    TCountingCollection a(&client, CollectionItemClassOf<TCommandItem>);
    TCountingCollection b(&client, CollectionItemClassOf<TCommandItem>);
    a.ItemAs<TCommandItem>(a.Add()->GetIndex())->CommandName = "Go";
    a.ItemAs<TCommandItem>(a.Add()->GetIndex())->CommandName = "Exit";
    b.Add();
    b.Updates = 0;
    b.Assign(&a);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.ItemAs<TCommandItem>(1)->CommandName, "Exit");
    EXPECT_EQ(b.Updates, 1);  // one update for the whole assignment

    TComponent notACollection(nullptr);
    EXPECT_THROW(b.Assign(&notACollection), EConvertError);
}

namespace {
class TRefusingComponent : public TComponent {
public:
    using TComponent::TComponent;
    void BeforeDestruction() override {
        throw EComponentError("TRefusingComponent.Destroy: Children locked");
    }
};
}  // namespace

TEST(Component, OneComponentThatRefusesToGoDoesNotKeepTheOthersAlive) {
    std::vector<std::string> log;
    auto* owner = new TComponent(nullptr);
    new TLoggedComponent(owner, "a", log);
    auto* refusing = new TRefusingComponent(owner);
    new TLoggedComponent(owner, "c", log);
    EXPECT_THROW(owner->DestroyComponents(), EComponentError);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(owner->ComponentCount(), 0);
    EXPECT_EQ(refusing->Owner(), nullptr);
    delete refusing;  // a plain delete skips the refusing BeforeDestruction
    TObject::Free(owner);
}
