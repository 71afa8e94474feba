// A posted row known without reading it back, and the one-statement walks
// (ForEachRow, ForEachRowOfKeys): each must give exactly what a fresh read of
// the stored rows gives.

#include <cstdint>

#include "DbFixture.h"

namespace {

class BulkTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        CreateFiles();
        m_T = std::make_unique<TTable>(&m_Db);
        m_T->SetTableName("Files");
        m_T->Open();
    }
    void TearDown() override {
        m_T.reset();
        DbTest::TearDown();
    }
    // Every field of the row with id, as a freshly opened cursor reads it.
    std::vector<TDbValue> StoredRow(int64_t id) {
        TTable fresh(&m_Db);
        fresh.SetTableName("Files");
        fresh.Open();
        EXPECT_TRUE(fresh.FindKey({id}));
        std::vector<TDbValue> values;
        for (int i = 0; i < fresh.FieldCount(); ++i) values.push_back(fresh.Fields(i)->Value());
        return values;
    }
    std::vector<TDbValue> CurrentRow() {
        std::vector<TDbValue> values;
        for (int i = 0; i < m_T->FieldCount(); ++i) values.push_back(m_T->Fields(i)->Value());
        return values;
    }
    std::unique_ptr<TTable> m_T;
};

// The values whose stored form differs from the bound one (an integral date
// becomes an integer) or could (large, fractional, empty, cut) in inserts
// that set every field and in edits of some fields.
TEST_F(BulkTest, PostedRowsHoldWhatIsStored) {
    struct Case {
        const char* label;
        double time;
        std::string name;
        std::string sum;
    } cases[] = {
        {"midnight date", 45000.0, "whole", "ab"},
        {"date and time", 45000.25, "", std::string("\0\1", 2)},
        {"negative zero", -0.0, "x", ""},
        {"beyond exact integers", 9.0e15, "long name cut to twenty chars", "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_T->Append();
        m_T->FieldByName("Path")->SetAsString(std::string("C:\\") + c.label);
        m_T->FieldByName("Name")->SetAsString(c.name);
        m_T->FieldByName("Location")->SetAsInteger(7);
        m_T->FieldByName("Flag")->SetAsBoolean(true);
        m_T->FieldByName("Time")->SetAsDateTime(c.time);
        m_T->FieldByName("Sum")->SetAsBytes(c.sum);
        m_T->Post();
        const int64_t id = m_T->FieldByName("Id")->AsLargeInt();
        EXPECT_EQ(CurrentRow(), StoredRow(id));

        m_T->Edit();
        m_T->FieldByName("Time")->SetAsDateTime(c.time + 1);
        m_T->FieldByName("Location")->Clear();
        m_T->Post();
        EXPECT_EQ(CurrentRow(), StoredRow(id));
    }
    // An insert that leaves fields to the engine reads them back.
    AddFile(*m_T, "C:\\partial", 1);
    EXPECT_EQ(CurrentRow(), StoredRow(m_T->FieldByName("Id")->AsLargeInt()));
}

// Another cursor changed the row while this one edited it: the posted row
// shows that change too, not the values read before it.
TEST_F(BulkTest, PostedEditShowsAnotherCursorsChangeOfTheRow) {
    AddFile(*m_T, "C:\\one", 1, "before");
    const int64_t id = m_T->FieldByName("Id")->AsLargeInt();
    m_T->Edit();
    m_T->FieldByName("Location")->SetAsInteger(5);
    TTable other(&m_Db);
    other.SetTableName("Files");
    other.Open();
    ASSERT_TRUE(other.FindKey({id}));
    other.Edit();
    other.FieldByName("Name")->SetAsString("after");
    other.Post();
    m_T->Post();
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "after");
    EXPECT_EQ(m_T->FieldByName("Location")->AsInteger(), 5);
    EXPECT_EQ(CurrentRow(), StoredRow(id));
}

TEST_F(BulkTest, ForEachRowReadsTheChosenFieldsInIndexOrderWithinKeyAndFilter) {
    AddFile(*m_T, "c:\\b", 2, "delta");
    AddFile(*m_T, "C:\\A", 1, "alpha");
    AddFile(*m_T, "c:\\c", 2, "charlie");
    AddFile(*m_T, "C:\\B2", 3, "bravo");
    m_T->SetIndexName("LocPathIndex");
    m_T->First();
    const std::string before = m_T->FieldByName("Name")->AsString();
    auto names = [&](const std::vector<TDbValue>& key) {
        std::vector<std::string> out;
        m_T->ForEachRow({"Name", "location"}, key, [&](const std::vector<TDbValue>& row) {
            EXPECT_EQ(row.size(), 2u);
            out.push_back(row[0].Str() + "/" + std::to_string(row[1].Int()));
        });
        return out;
    };
    EXPECT_EQ(names({}), (std::vector<std::string>{"alpha/1", "delta/2", "charlie/2", "bravo/3"}));
    EXPECT_EQ(names({2}), (std::vector<std::string>{"delta/2", "charlie/2"}));
    EXPECT_EQ(names({2, "C:\\C"}), (std::vector<std::string>{}));  // the compound index compares plainly
    m_T->SetFilter("Name <> 'delta'");
    m_T->SetFiltered(true);
    EXPECT_EQ(names({2}), (std::vector<std::string>{"charlie/2"}));
    m_T->SetFiltered(false);
    // The cursor stays where it was.
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), before);
    EXPECT_THROW(m_T->ForEachRow({"NoSuchField"}, {}, [](const std::vector<TDbValue>&) {}),
                 EKivDatabaseError);
}

TEST_F(BulkTest, ForEachRowOfKeysGivesTheRowsOfEachKeyInTheKeysOrder) {
    // More keys than one statement takes, some missing, one twice.
    std::vector<int64_t> ids;
    m_Db.StartTransaction();
    for (int i = 0; i < 300; ++i) {
        AddFile(*m_T, "C:\\f" + std::to_string(i), i % 3, "n" + std::to_string(i));
        ids.push_back(m_T->FieldByName("Id")->AsLargeInt());
    }
    m_Db.Commit();
    std::vector<TDbValue> keys;
    std::vector<std::string> expected;
    for (int i = 299; i >= 0; i -= 2) {
        keys.emplace_back(ids[static_cast<size_t>(i)]);
        expected.push_back("n" + std::to_string(i));
    }
    keys.emplace_back(int64_t{999999});
    keys.emplace_back(ids[299]);
    expected.push_back("n299");
    std::vector<std::string> seen;
    m_T->SetIndexName("");
    m_T->ForEachRowOfKeys({"Name"}, keys,
                          [&](const std::vector<TDbValue>& row) { seen.push_back(row[0].Str()); });
    EXPECT_EQ(seen, expected);

    // Along a non-unique index: every row of each key, in index order.
    seen.clear();
    m_T->SetIndexName("LocationIndex");
    m_T->ForEachRowOfKeys({"Location"}, {2, 0}, [&](const std::vector<TDbValue>& row) {
        seen.push_back(std::to_string(row[0].Int()));
    });
    ASSERT_EQ(seen.size(), 200u);
    EXPECT_EQ(seen.front(), "2");
    EXPECT_EQ(seen[99], "2");
    EXPECT_EQ(seen[100], "0");
}

}  // namespace
