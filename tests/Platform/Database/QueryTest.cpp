#include "DbFixture.h"

namespace {

class QueryTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        TTable t(&m_Db);
        t.SetTableName("Musicfiles");
        t.FieldDefs().Add("MusicFilesId", TFieldType::ftAutoInc, 0, true);
        t.FieldDefs().Add("FilePath", TFieldType::ftString, 250);
        t.FieldDefs().Add("ArtistId", TFieldType::ftInteger);
        t.FieldDefs().Add("Location", TFieldType::ftInteger);
        t.FieldDefs().Add("HiddenId", TFieldType::ftInteger);
        t.IndexDefs().Add("", "MusicFilesId", ixPrimary | ixUnique);
        t.IndexDefs().Add("PathIndex", "FilePath", ixCaseInsensitive);
        t.CreateTable();
        t.Open();
        for (int i = 0; i < 10; ++i) {
            t.Append();
            t.FieldByName("FilePath")->SetAsString("C:\\m\\" + std::to_string(i) + ".mp3");
            t.FieldByName("ArtistId")->SetAsInteger(i % 3);
            t.FieldByName("Location")->SetAsInteger(i < 4 ? 6 : 1);
            t.FieldByName("HiddenId")->SetAsInteger(i == 5 ? 2 : -1);
            t.Post();
        }
    }

    int Count(const std::string& sql) {
        TQuery q(&m_Db);
        q.SQL().Add(sql);
        q.Open();
        return q.RecordCount();
    }

    void Exec(const std::string& sql) {
        TQuery q(&m_Db);
        q.SQL().Clear();
        q.SQL().Add(sql);
        q.ExecSQL();
        q.Close();
    }
};

TEST_F(QueryTest, SelectGivesRecordCountsAndRows) {
    EXPECT_EQ(Count("Select * from Musicfiles"), 10);
    EXPECT_EQ(Count("Select MusicFilesId FROM MusicFiles where ArtistId = 1 and HiddenId <> -1 "), 0);
    EXPECT_EQ(Count("Select MusicFilesId FROM MusicFiles where ArtistId = 2 and Location <> 6 "), 2);
    EXPECT_EQ(
        Count(
            "SELECT MusicFilesId FROM musicfiles WHERE (Location = 6 OR HiddenId = 2) AND NOT ArtistId = 0"),
        3);

    TQuery q(&m_Db);
    q.SQL().Add("Select MusicFilesId, Location FROM MusicFiles where ArtistId = 0 ");
    q.ExecSQL();
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.FieldCount(), 2);
    std::vector<int> ids;
    for (q.First(); !q.Eof(); q.Next()) ids.push_back(q.FieldByName("MusicFilesId")->AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 4, 7, 10}));
    EXPECT_EQ(q.RecordCount(), 4);
    EXPECT_THROW(q.FieldByName("ArtistId"), EKivDatabaseError);
}

TEST_F(QueryTest, UpdateAndDeleteRunWithBoundValues) {
    TQuery q(&m_Db);
    q.SQL().Add("Update MusicFiles  SET ArtistId = 7 where MusicFilesId  = 3");
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);
    EXPECT_EQ(Count("Select MusicFilesId FROM MusicFiles where ArtistId = 7"), 1);

    Exec("UPDATE MusicFiles SET HiddenId = -1, FilePath = 'it''s' WHERE HiddenId <> -1");
    EXPECT_EQ(Count("select * from MusicFiles where FilePath = 'it''s'"), 1);

    q.SQL().Clear();
    q.SQL().Add("Delete From Musicfiles  where ArtistId = 7");
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);
    EXPECT_EQ(Count("Select * from Musicfiles"), 9);

    // An open cursor sees the statement's work.
    TTable t(&m_Db);
    t.SetTableName("Musicfiles");
    t.Open();
    t.FindKey({1});
    Exec("UPDATE MusicFiles SET Location = 3 WHERE MusicFilesId = 1");
    EXPECT_EQ(t.FieldByName("Location")->AsInteger(), 3);
}

TEST_F(QueryTest, AlterTableAddsColumnsWithAndWithoutDefault) {
    Exec("ALTER TABLE MusicFiles ADD COLUMN ColorFavCode Integer DEFAULT 0");
    Exec("ALTER TABLE MusicFiles ADD LGReferenceID Integer");
    Exec("ALTER TABLE MusicFiles ADD COLUMN Note VarChar(5)");
    EXPECT_EQ(Count("Select * from MusicFiles where ColorFavCode = 0"), 10);
    EXPECT_EQ(Count("Select * from MusicFiles where LGReferenceID IS NULL"), 10);

    TQuery q(&m_Db);
    q.SQL().Add("UPDATE MusicFiles SET LGReferenceID = -1 WHERE LGReferenceID IS NULL");
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 10);

    TTable t(&m_Db);
    t.SetTableName("Musicfiles");
    t.Open();
    ASSERT_NE(t.FindField("ColorFavCode"), nullptr);
    EXPECT_EQ(t.FieldByName("LGReferenceID")->AsInteger(), -1);
    t.Append();  // new rows take the default too
    t.FieldByName("Note")->SetAsString("abcdefgh");
    t.Post();
    EXPECT_EQ(t.FieldByName("ColorFavCode")->AsInteger(), 0);
    EXPECT_FALSE(t.FieldByName("ColorFavCode")->IsNull());
    EXPECT_EQ(t.FieldByName("Note")->AsString(), "abcde");
    EXPECT_TRUE(t.FieldByName("LGReferenceID")->IsNull()) << "a column without a default holds NULL";
    EXPECT_EQ(Count("Select * from MusicFiles where LGReferenceID IS NULL"), 1);

    EXPECT_THROW(Exec("ALTER TABLE MusicFiles ADD COLUMN ColorFavCode Integer"), EKivDatabaseError);
    EXPECT_THROW(Exec("ALTER TABLE MusicFiles ADD COLUMN X VarChar(5) DEFAULT 'a'"), EKivDatabaseError);
}

TEST_F(QueryTest, RefusesAnythingOutsideTheGrammarOrTheSchema) {
    const char* statements[] = {
        "DROP TABLE Musicfiles",
        "Select * from Musicfiles; DROP TABLE Musicfiles",
        "Select * from Musicfiles where FilePath = 'x' ; DELETE FROM Musicfiles",
        "Delete From Musicfiles where 1 = 1 --",
        "Select * from Nowhere",
        "Select Nothing from Musicfiles",
        "Update Musicfiles SET ArtistId = ArtistId + 1",
        "Update Musicfiles SET Bogus = 1",
        "Select * from Musicfiles where FilePath = 'unterminated",
        "ALTER TABLE Musicfiles ADD COLUMN Y Integer DEFAULT 1; DROP TABLE Musicfiles",
        "ALTER TABLE Musicfiles DROP COLUMN ArtistId",
        "PRAGMA writable_schema = 1",
        "",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(Exec(sql), EKivDatabaseError);
    }
    EXPECT_TRUE(m_Db.TableExists("Musicfiles"));
    EXPECT_EQ(Count("Select * from Musicfiles"), 10);
}

TEST_F(QueryTest, IndexesAreAddedAndListedByName) {
    TTable t(&m_Db);
    t.SetTableName("MusicFiles");
    std::vector<std::string> names = t.GetIndexNames();
    EXPECT_EQ(names, std::vector<std::string>{"PathIndex"});
    t.AddIndex("ArtistPathIndex", "ArtistId;FilePath", 0);
    EXPECT_THROW(t.AddIndex("ArtistPathIndex", "ArtistId", 0), EKivDatabaseError);
    EXPECT_THROW(t.AddIndex("BadIndex", "NoSuchField", 0), EKivDatabaseError);
    t.SetIndexName("artistpathindex");
    t.Open();
    ASSERT_TRUE(t.FindKey({2}));
    EXPECT_EQ(t.FieldByName("FilePath")->AsString(), "C:\\m\\2.mp3");

    // The schema reads back as it was defined.
    TTableSchema schema = m_Db.ReadSchema("musicfiles");
    EXPECT_EQ(schema.Name, "Musicfiles");
    ASSERT_EQ(schema.Fields.Count(), 5);
    EXPECT_EQ(schema.Fields[0].DataType, TFieldType::ftAutoInc);
    EXPECT_TRUE(schema.Fields[0].Required);
    EXPECT_EQ(schema.Fields[1].DataType, TFieldType::ftString);
    EXPECT_EQ(schema.Fields[1].Size, 250);
    EXPECT_FALSE(schema.Fields[1].Required);
    ASSERT_EQ(schema.Indexes.Count(), 3);
    EXPECT_EQ(schema.Indexes[0].Name, "");
    EXPECT_EQ(schema.Indexes[0].Options, TIndexOptions{ixPrimary | ixUnique});
    EXPECT_EQ(schema.Indexes[1].Options, TIndexOptions{ixCaseInsensitive});
    EXPECT_EQ(schema.Indexes[2].Fields, "ArtistId;FilePath");
}

}  // namespace
