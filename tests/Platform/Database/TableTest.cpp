#include <algorithm>
#include <cmath>
#include <cstdint>

#include "DbFixture.h"

namespace {

class CursorTest : public DbTest {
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
    // Rows in insertion order: path, location, name.
    void Fill() {
        AddFile(*m_T, "c:\\b", 2, "delta");
        AddFile(*m_T, "C:\\A", 1, "alpha");
        AddFile(*m_T, "c:\\é", 2, "echo");
        AddFile(*m_T, "c:\\c", 1, "charlie");
        AddFile(*m_T, "C:\\B2", 3, "bravo");
    }
    std::unique_ptr<TTable> m_T;
};

TEST_F(CursorTest, WalksInTheOrderOfEachIndexTypeBothWays) {
    Fill();
    struct Case {
        const char* index;
        std::vector<std::string> names;
    } cases[] = {
        {"", {"delta", "alpha", "echo", "charlie", "bravo"}},               // primary AutoInc
        {"PathIndex", {"alpha", "delta", "bravo", "charlie", "echo"}},      // case-insensitive, accents after
        {"LocationIndex", {"alpha", "charlie", "delta", "echo", "bravo"}},  // duplicates by insertion
        {"LocPathIndex", {"alpha", "charlie", "delta", "echo", "bravo"}},   // compound, plain text
        {"DescIndex", {"echo", "delta", "charlie", "bravo", "alpha"}},      // descending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        m_T->SetIndexName(c.index);
        EXPECT_EQ(Walk(*m_T, "Name"), c.names);
        std::vector<std::string> back;
        for (m_T->Last(); !m_T->Bof(); m_T->Prior()) back.push_back(m_T->FieldByName("Name")->AsString());
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, c.names);
    }
}

TEST_F(CursorTest, NavigationFlagsFollowTheDataSetRules) {
    EXPECT_TRUE(m_T->Eof());
    EXPECT_TRUE(m_T->Bof());
    EXPECT_TRUE(m_T->FieldByName("Path")->IsNull());
    AddFile(*m_T, "x", 1);
    AddFile(*m_T, "y", 1);
    m_T->First();
    EXPECT_TRUE(m_T->Bof());
    EXPECT_FALSE(m_T->Eof());
    m_T->Next();
    EXPECT_FALSE(m_T->Bof());
    EXPECT_FALSE(m_T->Eof());
    m_T->Next();
    EXPECT_TRUE(m_T->Eof());
    EXPECT_EQ(m_T->FieldByName("Path")->AsString(), "y");  // stays on the last row
    m_T->Last();
    EXPECT_TRUE(m_T->Eof());
}

TEST_F(CursorTest, FindKeyOnFullAndPartialKeys) {
    Fill();
    m_T->SetIndexName("LocPathIndex");
    ASSERT_TRUE(m_T->FindKey({2}));  // partial: the first row of location 2
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "delta");
    m_T->Next();
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "echo");
    m_T->Next();
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "bravo");  // the walk goes on past the key
    ASSERT_TRUE(m_T->FindKey({1, "c:\\c"}));
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "charlie");
    EXPECT_FALSE(m_T->FindKey({9}));
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "charlie");  // a miss does not move

    m_T->SetIndexName("PathIndex");
    ASSERT_TRUE(m_T->FindKey({"c:\\a"}));  // compared without case
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "alpha");
    ASSERT_TRUE(m_T->FindKey({"C:\\É"}));
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "echo");

    m_T->SetIndexName("");
    ASSERT_TRUE(m_T->FindKey({3}));
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "echo");
    EXPECT_THROW(m_T->FindKey({1, 2}), EKivDatabaseError);  // longer than the index
}

TEST_F(CursorTest, DeleteMovesToTheNextRowAndAtTheEndToTheNewLast) {
    Fill();
    m_T->SetIndexName("PathIndex");
    ASSERT_TRUE(m_T->FindKey({"c:\\b"}));
    m_T->Delete();
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "bravo");
    EXPECT_FALSE(m_T->Eof());
    m_T->Last();
    m_T->Delete();
    EXPECT_TRUE(m_T->Eof());
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "charlie");
    EXPECT_EQ(m_T->RecordCount(), 3);

    // The usual loop that deletes some rows and steps over the others.
    for (m_T->First(); !m_T->Eof();) {
        if (m_T->FieldByName("Location")->AsInteger() == 1)
            m_T->Delete();
        else
            m_T->Next();
    }
    EXPECT_EQ(Walk(*m_T, "Name"), std::vector<std::string>{"bravo"});
    m_T->First();
    m_T->Delete();
    EXPECT_TRUE(m_T->Eof() && m_T->Bof());
}

TEST_F(CursorTest, ChangesThroughOneCursorAreSeenByTheOthers) {
    Fill();
    TTable other(&m_Db);
    other.SetTableName("Files");
    other.SetIndexName("PathIndex");
    other.Open();
    m_T->SetIndexName("PathIndex");
    m_T->First();  // alpha, then delta next
    ASSERT_EQ(m_T->FieldByName("Name")->AsString(), "alpha");

    ASSERT_TRUE(other.FindKey({"C:\\A"}));
    other.Edit();
    other.FieldByName("Location")->SetAsInteger(42);
    other.Post();
    EXPECT_EQ(m_T->FieldByName("Location")->AsInteger(), 42);  // the current row is re-read

    AddFile(other, "c:\\aa", 5, "inserted");  // lands right after alpha
    ASSERT_TRUE(other.FindKey({"c:\\b"}));
    other.Delete();  // delta goes
    m_T->Next();
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "inserted");
    m_T->Next();
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "bravo");

    // A second database object on the same folder sees every commit.
    TDatabase second;
    second.SetDirectory(m_Folder);
    second.Open();
    TTable remote(&second);
    remote.SetTableName("files");  // table names compare without case
    remote.Open();
    EXPECT_EQ(remote.RecordCount(), 5);
    remote.Edit();
    remote.FieldByName("Name")->SetAsString("remote");
    remote.Post();
    m_T->SetIndexName("");
    m_T->First();
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "remote");
}

TEST_F(CursorTest, AddToCounterChangesOnlyTheRowThatStillHoldsTheCheckedValue) {
    Fill();  // delta is row 1, alpha (C:\\A, location 1) row 2
    TTable other(&m_Db);
    other.SetTableName("Files");
    other.Open();
    ASSERT_TRUE(other.FindKey({2}));
    ASSERT_EQ(other.FieldByName("Location")->AsInteger(), 1);
    const struct {
        int64_t Id;
        const char* Path;
        bool Changed;
    } cases[] = {
        {2, "C:\\A", true},
        {2, "c:\\a", false},  // byte for byte, not as the path index compares
        {1, "C:\\A", false},
        {99, "C:\\A", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Id) + " " + c.Path);
        EXPECT_EQ(m_T->AddToCounter(c.Id, "Path", TDbValue(c.Path), "Location", 5), c.Changed);
    }
    EXPECT_EQ(other.FieldByName("Location")->AsInteger(), 6) << "other cursors read the row again";
    ASSERT_TRUE(other.FindKey({1}));
    EXPECT_EQ(other.FieldByName("Location")->AsInteger(), 2);
    EXPECT_THROW(m_T->AddToCounter(2, "Nope", TDbValue("x"), "Location", 1), EKivDatabaseError);
}

TEST_F(CursorTest, WalkStaysCorrectWhileRowsChangeUnderIt) {
    for (int i = 0; i < 300; ++i) AddFile(*m_T, "p" + std::to_string(1000 + i), i % 7);
    TTable other(&m_Db);
    other.SetTableName("Files");
    other.Open();
    m_T->SetIndexName("PathIndex");
    int visited = 0;
    for (m_T->First(); !m_T->Eof(); m_T->Next()) {
        ++visited;
        int n = std::stoi(m_T->FieldByName("Path")->AsString().substr(1)) - 1000;
        m_T->Edit();  // a non-key edit of the current row
        m_T->FieldByName("Name")->SetAsString("seen");
        m_T->Post();
        if (n % 2 == 0 && n + 1 < 300) {  // another cursor deletes the row after this one
            ASSERT_TRUE(other.FindKey({n + 2}));
            other.Delete();
        }
    }
    EXPECT_EQ(visited, 150);
    m_T->SetFilter("Name = 'seen'");
    m_T->SetFiltered(true);
    EXPECT_EQ(m_T->RecordCount(), 150);
}

TEST_F(CursorTest, ARowMovedByAnotherCursorDoesNotMakeTheWalkSkip) {
    for (const char* p : {"a", "b", "c", "d", "e"}) AddFile(*m_T, p, 1, p);
    TTable other(&m_Db);
    other.SetTableName("Files");
    other.SetIndexName("PathIndex");
    other.Open();
    m_T->SetIndexName("PathIndex");
    std::vector<std::string> seen;
    for (m_T->First(); !m_T->Eof(); m_T->Next()) {
        seen.push_back(m_T->FieldByName("Name")->AsString());
        if (m_T->FieldByName("Path")->AsString() == "b") {  // b moves to the end of the index under the walk
            ASSERT_TRUE(other.FindKey({"b"}));
            other.Edit();
            other.FieldByName("Path")->SetAsString("z");
            other.Post();
            EXPECT_EQ(m_T->FieldByName("Path")->AsString(), "z");  // re-read
        }
    }
    // c and d are not skipped; b is met again at its new place, as an index walk does.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d", "e", "b"}));
}

TEST_F(CursorTest, HasKeysAnswersAsFindKeyWouldForEachKey) {
    Fill();
    AddFile(*m_T, "c:\\z", 0);
    m_T->Edit();
    m_T->FieldByName("Path")->Clear();  // a NULL key
    m_T->Post();
    for (int i = 0; i < 150; ++i) AddFile(*m_T, "d:\\" + std::to_string(i * 2), 7);  // beyond one chunk
    struct Case {
        const char* index;
        std::vector<TDbValue> keys;
    } cases[] = {
        {"PathIndex", {"c:\\a", "C:\\É", "c:\\A2", TDbValue(), "c:\\b", 5}},  // case, NULL, coercion
        {"LocPathIndex", {2, 4, 1, 0, 7, TDbValue()}},                        // leading field only
        {"", {1, 999, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        m_T->SetIndexName(c.index);
        std::vector<bool> expected;
        for (const TDbValue& key : c.keys) expected.push_back(m_T->FindKey({key}));
        EXPECT_EQ(m_T->HasKeys(c.keys), expected);
    }
    m_T->SetIndexName("PathIndex");
    std::vector<TDbValue> many;
    for (int i = 0; i < 300; ++i) many.emplace_back("D:\\" + std::to_string(i));
    std::vector<bool> expected;
    for (int i = 0; i < 300; ++i) expected.push_back(i % 2 == 0);
    EXPECT_EQ(m_T->HasKeys(many), expected);

    // The range limits what is found, as it does for FindKey; the cursor stays.
    m_T->SetIndexName("LocationIndex");
    m_T->SetRange({2}, {3});
    ASSERT_TRUE(m_T->FindKey({3}));
    EXPECT_EQ(m_T->HasKeys({1, 2, 3, 7}), (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "bravo");
    // Many first fields with the rest of the key fixed, as one query.
    m_T->CancelRange();
    m_T->SetIndexName("LocPathIndex");
    const std::vector<TDbValue> locations = {1, 2, 3, TDbValue(), 2};
    for (const TDbValue& path : std::vector<TDbValue>{"c:\\b", "C:\\B2", "c:\\none", TDbValue()}) {
        std::vector<bool> found;
        for (const TDbValue& location : locations) found.push_back(m_T->FindKey({location, path}));
        EXPECT_EQ(m_T->HasKeys(locations, {path}), found);
    }
    EXPECT_THROW(m_T->HasKeys({1}, {"a", "b"}), EKivDatabaseError);
}

TEST_F(CursorTest, SetRangeLimitsTheCursorToTheKeyInterval) {
    Fill();
    m_T->SetIndexName("LocationIndex");
    m_T->SetRange({2}, {3});
    EXPECT_EQ(Walk(*m_T, "Name"), (std::vector<std::string>{"delta", "echo", "bravo"}));
    EXPECT_EQ(m_T->RecordCount(), 3);
    EXPECT_FALSE(m_T->FindKey({1}));
    m_T->SetIndexName("LocPathIndex");
    m_T->SetRange({2, "c:\\b"}, {2, "c:\\b"});
    EXPECT_EQ(Walk(*m_T, "Name"), std::vector<std::string>{"delta"});
    m_T->CancelRange();
    EXPECT_EQ(m_T->RecordCount(), 5);
}

TEST_F(CursorTest, FiltersCompileToBoundConditions) {
    Fill();
    m_T->FieldByName("Id");  // fields are bound while open
    struct Case {
        const char* filter;
        int count;
    } cases[] = {
        {"Location = 2", 2},
        {"Location <> 2", 3},
        {"location>1 and Location<3", 2},
        {"Location = 1 or Location = 3", 3},
        {"not (Location = 1)", 3},
        {"(Location >= 2) AND ([Name] <= 'delta')", 2},
        {"Name = 'alpha' or Name = 'nobody'", 1},
        {"Flag IS NULL", 5},
        {"Flag IS NOT NULL", 0},
        {"Location = -1", 0},
        {"Location = 9223372036854775807", 0},  // the largest literal
        {"Name = 'x'' OR ''1''=''1'", 0},       // the quote stays inside the literal
        {"Name = 'a''; DROP TABLE Files; --'", 0},
        {"", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        m_T->SetFilter(c.filter);
        m_T->SetFiltered(true);
        EXPECT_EQ(m_T->RecordCount(), c.count);
        int walked = static_cast<int>(Walk(*m_T, "Name").size());
        EXPECT_EQ(walked, c.count);
        m_T->SetFiltered(false);
    }
    // A value that looks like SQL is only ever a value.
    AddFile(*m_T, "c:\\odd", 9, "x' OR '1'='1");
    m_T->SetFilter("Name = 'x'' OR ''1''=''1'");
    m_T->SetFiltered(true);
    EXPECT_EQ(m_T->RecordCount(), 1);
    EXPECT_TRUE(m_T->Exists());

    for (const char* bad : {"Nope = 1", "Location =", "Location = 1 2", "(Location = 1", "Name = 'open",
                            "Location = 1; DROP TABLE Files", "Location = 99999999999999999999",
                            // 2^63, and 2^64 + 4, which must not wrap to 4
                            "Location = 9223372036854775808", "Location = 18446744073709551620"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(m_T->SetFilter(bad), EKivDatabaseError);
        EXPECT_EQ(m_T->RecordCount(), 1);  // the previous filter stays
    }
}

TEST_F(CursorTest, RecNoCountsWithinTheFilter) {
    Fill();
    m_T->SetFilter("Location <> 6");
    m_T->SetFiltered(true);
    m_T->SetIndexName("PathIndex");
    int expected = 1;
    for (m_T->First(); !m_T->Eof(); m_T->Next()) EXPECT_EQ(m_T->RecNo(), expected++);
    ASSERT_TRUE(m_T->FindKey({"c:\\c"}));
    EXPECT_EQ(m_T->RecNo(), 4);
}

TEST_F(CursorTest, TransactionsRollBackOnAnExceptionAndKeepEverythingOnCommit) {
    auto batch = [&](int from, int count, bool fail) {
        m_Db.StartTransaction();
        try {
            for (int i = from; i < from + count; ++i) {
                AddFile(*m_T, "t" + std::to_string(i), 1);
                if (fail && i == from + count / 2)
                    throw std::runtime_error("midway");
            }
            m_Db.Commit();
        } catch (...) {
            m_Db.Rollback();
        }
    };
    batch(0, 10, false);
    batch(10, 10, true);
    EXPECT_FALSE(m_Db.InTransaction());
    EXPECT_EQ(m_T->RecordCount(), 10);
    m_T->Last();
    EXPECT_EQ(m_T->FieldByName("Path")->AsString(), "t9");

    // A nested start is a savepoint: its rollback keeps the outer work.
    m_Db.StartTransaction();
    AddFile(*m_T, "outer", 1);
    m_Db.StartTransaction();
    AddFile(*m_T, "inner", 1);
    m_Db.Rollback();
    EXPECT_TRUE(m_Db.InTransaction());
    m_Db.Commit();
    EXPECT_EQ(m_T->RecordCount(), 11);
    EXPECT_TRUE(m_T->Locate("Path", {"outer"}));
    EXPECT_FALSE(m_T->Locate("Path", {"inner"}));
    EXPECT_THROW(m_Db.Commit(), EKivDatabaseError);

    // Closing with an open transaction rolls it back.
    m_Db.StartTransaction();
    AddFile(*m_T, "lost", 1);
    m_Db.Close();
    m_Db.Open();
    TTable t(&m_Db);
    t.SetTableName("Files");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 11);
}

TEST_F(CursorTest, AutoIncTakesExplicitKeysAndNeverReusesOne) {
    AddFile(*m_T, "a", 1);
    EXPECT_EQ(m_T->FieldByName("Id")->AsInteger(), 1);
    m_T->Insert();
    m_T->FieldByName("Id")->SetAsInteger(100);
    m_T->FieldByName("Path")->SetAsString("explicit");
    m_T->Post();
    EXPECT_EQ(m_T->FieldByName("Id")->AsInteger(), 100);
    AddFile(*m_T, "next", 1);
    EXPECT_EQ(m_T->FieldByName("Id")->AsInteger(), 101);
    m_T->Delete();  // the highest key goes; it is not handed out again
    AddFile(*m_T, "after", 1);
    EXPECT_EQ(m_T->FieldByName("Id")->AsInteger(), 102);

    m_T->Insert();
    m_T->FieldByName("Id")->SetAsInteger(100);
    try {
        m_T->Post();
        FAIL() << "duplicate key accepted";
    } catch (const EKivDatabaseError& e) {
        EXPECT_TRUE(e.IsKeyViolation()) << e.what();
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_EQ(m_T->State(), TDataSetState::dsInsert);
    m_T->Cancel();
    EXPECT_EQ(m_T->RecordCount(), 3);
}

TEST_F(CursorTest, FieldValuesKeepTheirTypesSizesAndNullState) {
    const std::string umlauts = "ÄÖÜäöüßÉÈÊ€ÄÖÜäöüßÉÈÊ€";  // 22 characters in 45 bytes
    m_T->Append();
    EXPECT_TRUE(m_T->FieldByName("Name")->IsNull());
    m_T->FieldByName("Name")->SetAsString(umlauts);
    m_T->FieldByName("Sum")->SetAsBytes(std::string("\x00\x01\x02\x03\x04\x05", 6));
    m_T->FieldByName("Flag")->SetAsBoolean(true);
    m_T->FieldByName("Time")->SetAsDateTime(45000.5);
    m_T->FieldByName("Location")->SetAsInteger(-7);
    m_T->FieldByName("Path")->SetAsString("x");
    m_T->FieldByName("Path")->Clear();
    m_T->Post();

    std::string name = m_T->FieldByName("Name")->AsString();
    EXPECT_EQ(name, "ÄÖÜäöüßÉÈÊ€ÄÖÜäöüßÉÈ");  // 20 characters, cut on a character boundary
    EXPECT_EQ(CharCount(name), 20);
    EXPECT_EQ(m_T->FieldByName("Sum")->AsBytes(), std::string("\x00\x01\x02\x03", 4));
    EXPECT_TRUE(m_T->FieldByName("Flag")->AsBoolean());
    EXPECT_DOUBLE_EQ(m_T->FieldByName("Time")->AsDateTime(), 45000.5);
    EXPECT_EQ(m_T->FieldByName("Time")->AsString(), "2023-03-15 12:00:00.000");
    EXPECT_EQ(m_T->FieldByName("Location")->AsInteger(), -7);
    EXPECT_TRUE(m_T->FieldByName("Path")->IsNull());
    EXPECT_EQ(m_T->FieldByName("Path")->AsString(), "");
    EXPECT_EQ(m_T->FieldByName("Path")->AsInteger(), 0);

    // A DateTime copied as text keeps its value to the millisecond.
    m_T->Edit();
    m_T->FieldByName("Time")->SetAsString("2001-02-03 04:05:06.789");
    m_T->Post();
    std::string text = m_T->FieldByName("Time")->AsString();
    EXPECT_EQ(text, "2001-02-03 04:05:06.789");
    EXPECT_THROW(m_T->FieldByName("Location")->SetAsString("12"), EKivDatabaseError);  // not in edit mode
    EXPECT_THROW(m_T->FieldByName("Missing"), EKivDatabaseError);
    EXPECT_EQ(m_T->FindField("missing"), nullptr);

    // A real given to an integer field is cut toward zero and clamped to the
    // 64-bit range; NaN is 0. The same holds reading a real as an integer.
    const struct {
        double Real;
        int64_t Integer;
    } reals[] = {{-7.9, -7},
                 {1e300, INT64_MAX},
                 {-1e300, INT64_MIN},
                 {9223372036854775808.0, INT64_MAX},
                 {-9223372036854775808.0, INT64_MIN},
                 {std::nan(""), 0}};
    for (const auto& r : reals) {
        SCOPED_TRACE(r.Real);
        m_T->Edit();
        m_T->FieldByName("Location")->SetAsDateTime(r.Real);
        m_T->FieldByName("Time")->SetAsDateTime(r.Real);
        m_T->Post();
        EXPECT_EQ(m_T->FieldByName("Location")->AsLargeInt(), r.Integer);
        EXPECT_EQ(m_T->FieldByName("Time")->AsLargeInt(), r.Integer);
    }

    // Bytes keys find their rows.
    m_T->SetIndexName("SumIndex");
    EXPECT_TRUE(m_T->FindKey({TDbValue::Bytes(std::string("\x00\x01\x02\x03", 4))}));
}

TEST_F(CursorTest, LocateMatchesFieldsWithOptions) {
    Fill();
    m_T->SetIndexName("PathIndex");
    EXPECT_TRUE(m_T->Locate("Location;Name", {2, "echo"}));
    EXPECT_EQ(m_T->FieldByName("Path")->AsString(), "c:\\é");
    EXPECT_FALSE(m_T->Locate("Name", {"ALPHA"}));
    EXPECT_TRUE(m_T->Locate("Name", {"ALPHA"}, loCaseInsensitive));
    EXPECT_TRUE(m_T->Locate("Name", {"cha"}, loPartialKey));
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "charlie");
    EXPECT_TRUE(m_T->Locate("Name", {"BR"}, loPartialKey | loCaseInsensitive));
    EXPECT_EQ(m_T->FieldByName("Name")->AsString(), "bravo");
}

TEST_F(CursorTest, UniqueIndexesOnTextRefuseDuplicatesIgnoringCase) {
    TTable t(&m_Db);
    t.SetTableName("TranscodeFiles");
    t.FieldDefs().Add("FilePath", TFieldType::ftString, 250);
    t.FieldDefs().Add("AccessTime", TFieldType::ftDateTime);
    t.FieldDefs().Add("SourceLongPath", TFieldType::ftString, 250);
    t.IndexDefs().Add("FilePathIndex", "FilePath", ixPrimary | ixUnique);
    t.IndexDefs().Add("SourceLongPathIndex", "SourceLongPath", ixUnique | ixCaseInsensitive);
    t.CreateTable();
    t.SetIndexName("FilePathIndex");
    t.Open();
    auto add = [&](const char* file, const char* source) {
        t.Insert();
        t.FieldByName("FilePath")->SetAsString(file);
        t.FieldByName("SourceLongPath")->SetAsString(source);
        t.Post();
    };
    add("a.jpg", "C:\\Pic\\a.jpg");
    EXPECT_THROW(add("a.jpg", "C:\\other.jpg"), EKivDatabaseError);
    t.Cancel();
    EXPECT_THROW(add("b.jpg", "c:\\pic\\A.JPG"), EKivDatabaseError);
    t.Cancel();
    add("A.jpg", "C:\\second.jpg");  // the primary index here is case-sensitive
    EXPECT_EQ(t.RecordCount(), 2);
    std::vector<std::string> names = t.GetIndexNames();
    EXPECT_EQ(names, (std::vector<std::string>{"FilePathIndex", "SourceLongPathIndex"}));
}

}  // namespace
