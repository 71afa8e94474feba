#include "MediaLibrary/MusicTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/Database/Database.h"

using Platform::TFieldType;

namespace {

// Expected layouts, written as "Name:Type[Size][!]" fields (A AutoInc, I
// Integer, S String, L Boolean, D DateTime, Y Bytes; ! required) and
// "Name=Fields/options" indexes (p primary, c case-insensitive).
struct TLayout {
    std::string Fields;
    std::string Indexes;
};

const std::map<std::string, TLayout>& Layouts() {
    static const std::string filesFields =
        "FileName:S250 LetterId:I HiddenId:I Checksum:Y36 ColorFavCode:I ColorFavDependency:I "
        "FilePath:S250 FolderId:I Length:I Location:I TagTitle:L Attributes:Y32 LGReferenceID:I ";
    static const std::string filesIndexes =
        "LetterIndex=LetterId/ HiddenIdIndex=HiddenId/ ChecksumIndex=Checksum/ PathIndex=FilePath/c "
        "FolderIndex=FolderId/ LocationIndex=Location/ ";
    static const std::map<std::string, TLayout> layouts = {
        {"Musicfiles",
         {"MusicFilesId:A! " + filesFields + "ArtistId:I AlbumId:I GenreId:I YearId:I Bitrate:I Track:I",
          "=MusicFilesId/p " + filesIndexes +
              "ArtistIndex=ArtistId/ AlbumIndex=AlbumId/ GenreIndex=GenreId/ YearIndex=YearId/ "
              "GenreArtistIndex=GenreId;ArtistId/ GenreArtistAlbumIndex=GenreId;ArtistId;AlbumId/ "
              "ArtistAlbumIndex=ArtistId;AlbumId/"}},
        {"Photofiles",
         {"PhotoFilesId:A! " + filesFields +
              "TimeDateId:I Time:D ManufacturerId:I ModelId:I Width:I Height:I BitDepth:I",
          "=PhotoFilesId/p " + filesIndexes +
              "TimeDateIndex=TimeDateId/ ManufacturerIndex=ManufacturerId/ ModelIndex=ModelId/"}},
        {"Folders",
         {"FolderId:A! FolderRefCount:I FolderHiddenCount:I FolderName:S250 FolderPath:S250 Renamed:L "
          "LocationType:I",
          "=FolderId/p FolderNameIndex=FolderName/c PathIndex=FolderPath/c"}},
        {"RenameFolders",
         {"RenameFolderId:A! RenameFolderRefCount:I RenameFolderHiddenCount:I RenameFolderName:S250",
          "=RenameFolderName/p"}},
        {"Letters",
         {"LetterId:A! LetterRefCount:I LetterHiddenCount:I LetterName:S1 LocationType:I",
          "=LetterId/p LetterNameIndex=LetterName/c"}},
        {"Artists",
         {"ArtistId:A! ArtistRefCount:I ArtistHiddenCount:I ArtistName:S100 LocationType:I",
          "=ArtistId/p ArtistNameIndex=ArtistName/c"}},
        {"Albums",
         {"AlbumId:A! AlbumRefCount:I AlbumHiddenCount:I AlbumName:S100 LocationType:I",
          "=AlbumId/p AlbumNameIndex=AlbumName/c"}},
        {"Genre",
         {"GenreId:A! GenreRefCount:I GenreHiddenCount:I GenreName:S100 LocationType:I",
          "=GenreId/p GenreNameIndex=GenreName/c"}},
        {"Years",
         {"YearId:A! YearRefCount:I YearHiddenCount:I YearNumber:I LocationType:I",
          // Case-insensitive on an integer column changes nothing and is not stored.
          "=YearId/p YearIndex=YearNumber/"}},
        {"TimeDate",
         {"TimeDateId:A! TimeDateRefCount:I TimeDateHiddenCount:I TimeDateName:S100 Time:D LocationType:I",
          "=TimeDateId/p TimeDateNameIndex=TimeDateName/c"}},
        {"Manufacturer",
         {"ManufacturerId:A! ManufacturerRefCount:I ManufacturerHiddenCount:I ManufacturerName:S100 "
          "LocationType:I",
          "=ManufacturerId/p ManufacturerNameIndex=ManufacturerName/c"}},
        {"Model",
         {"ModelId:A! ModelRefCount:I ModelHiddenCount:I ModelName:S100 LocationType:I",
          "=ModelId/p ModelNameIndex=ModelName/c"}},
        {"Hidden",
         {"HiddenId:A! HiddenRefCount:I HiddenName:S100 HiddenDate:D",
          "=HiddenId/p HiddenNameIndex=HiddenName/c"}},
        {"FavoriteMaster",
         {"FavoriteMasterId:A! RefCount:I Name:S250 Sequence:I Location:I GUID:Y16 LocationType:I",
          "=FavoriteMasterId/p GUIDIndex=GUID/"}},
        {"FavoriteDetails",
         {"FavoriteDetailId:A! MasterId:I FileId:I FilePath:S250 FileChecksum:Y36 Sequence:I GUID:Y16 "
          "ItemType:I",
          "=FavoriteDetailId/p MasterIndex=MasterId/ GUIDIndex=GUID/ "
          "MasterFileItemTypeIndex=MasterId;FileId;ItemType/"}},
    };
    return layouts;
}

// The layout key of a table name ("MusicArtists" -> "Artists").
std::string LayoutKey(const std::string& tableName) {
    if (tableName == "Musicfiles" || tableName == "Photofiles")
        return tableName;
    return tableName.substr(5);
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string Describe(const Platform::TFieldDef& f) {
    std::string s = f.Name + ":";
    switch (f.DataType) {
        case TFieldType::ftAutoInc:
            s += "A";
            break;
        case TFieldType::ftInteger:
            s += "I";
            break;
        case TFieldType::ftString:
            s += "S" + std::to_string(f.Size);
            break;
        case TFieldType::ftBoolean:
            s += "L";
            break;
        case TFieldType::ftDateTime:
            s += "D";
            break;
        case TFieldType::ftBytes:
            s += "Y" + std::to_string(f.Size);
            break;
    }
    return f.Required ? s + "!" : s;
}

std::string Describe(const Platform::TIndexDef& d) {
    std::string s = d.Name + "=" + d.Fields + "/";
    if (d.Options & Platform::ixPrimary)
        s += "p";
    if (d.Options & Platform::ixCaseInsensitive)
        s += "c";
    return s;
}

class MusicTablesTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Folder = Root() + "/db";
        ASSERT_TRUE(KivForceDirectories(m_Folder));
        m_Database.SetDirectory(m_Folder);
        m_Database.Open();
    }
    void TearDown() override {
        m_Database.Close();
        KivTest::TearDown();
    }
    void CreateAll(const std::vector<TMediaTableEntry>& tables) {
        for (const TMediaTableEntry& entry : tables) entry.Make(&m_Database)->CreateTableFile();
    }

    std::string m_Folder;
    Platform::TDatabase m_Database;
};

TEST_F(MusicTablesTest, BothDatabasesGetExactLayouts) {
    CreateAll(MusicDatabaseTables());
    CreateAll(PhotoDatabaseTables());
    // Folders, rename folders, letters, hidden and favourites exist once per
    // database with their own table names.
    EXPECT_EQ(m_Database.GetTableNames().size(), MusicDatabaseTables().size() + PhotoDatabaseTables().size());
    for (const auto* tables : {&MusicDatabaseTables(), &PhotoDatabaseTables()}) {
        for (const TMediaTableEntry& entry : *tables) {
            SCOPED_TRACE(entry.TableName);
            const TLayout& layout = Layouts().at(LayoutKey(entry.TableName));
            Platform::TTableSchema schema = m_Database.ReadSchema(entry.TableName);
            std::vector<std::string> fields, indexes;
            for (const auto& f : schema.Fields.Items()) fields.push_back(Describe(f));
            for (const auto& d : schema.Indexes.Items()) indexes.push_back(Describe(d));
            EXPECT_EQ(fields, Words(layout.Fields));
            EXPECT_EQ(indexes, Words(layout.Indexes));
            // The key field is named after the prefix.
            EXPECT_EQ(schema.Fields[0].Name, std::string(entry.Id) + "Id");
        }
    }
}

TEST_F(MusicTablesTest, CompressionOnlyWithRestructure) {
    struct Case {
        const char* tableName;
        const char* index;
        int compression;
    } cases[] = {
        {"MusicArtists", "ArtistNameIndex", 3}, {"PhotoModel", "ModelNameIndex", 3},
        {"MusicLetters", "LetterNameIndex", 0},  // created without restructure
        {"MusicFolders", "FolderNameIndex", 3}, {"MusicFolders", "PathIndex", 3},
        {"Musicfiles", "ChecksumIndex", 1},     {"Photofiles", "PathIndex", 3},
        {"Photofiles", "LetterIndex", 0},       {"MusicHidden", "HiddenNameIndex", 3},
        {"MusicYears", "YearIndex", 0},         {"MusicFavoriteDetails", "GUIDIndex", 0},
    };
    for (const Case& c : cases) {
        for (const auto* tables : {&MusicDatabaseTables(), &PhotoDatabaseTables()}) {
            for (const TMediaTableEntry& entry : *tables) {
                if (std::string(entry.TableName) != c.tableName)
                    continue;
                auto table = entry.Make(&m_Database);
                if (!m_Database.TableExists(c.tableName))
                    table->CreateTableFile();
                else {
                    m_Database.DeleteTable(c.tableName);
                    table->CreateTableFile();
                }
                int i = table->IndexDefs().IndexOf(c.index);
                ASSERT_GE(i, 0) << c.tableName << " " << c.index;
                EXPECT_EQ(table->IndexDefs()[i].Compression, c.compression) << c.tableName << " " << c.index;
            }
        }
    }
}

// A value for every field of row k (0..2). Every column falls as k rises,
// and the strings differ in case so that case-insensitive and binary order
// disagree: binary "AA" < "Cc" < "bB", case-insensitive "AA" < "bB" < "Cc".
Platform::TDbValue ValueFor(const Platform::TFieldDef& def, int k) {
    static const char* names[] = {"Cc", "bB", "AA"};
    switch (def.DataType) {
        case TFieldType::ftAutoInc:
            return {};
        case TFieldType::ftInteger:
            return Platform::TDbValue(int64_t(100 - 10 * k));
        case TFieldType::ftString:
            return Platform::TDbValue(std::string(names[k]));
        case TFieldType::ftBoolean:
            return Platform::TDbValue(int64_t(k % 2));
        case TFieldType::ftDateTime:
            return Platform::TDbValue(40000.25 - k);
        case TFieldType::ftBytes:
            return Platform::TDbValue::Bytes(std::string(static_cast<size_t>(def.Size), char(0x30 - k)));
    }
    return {};
}

TEST_F(MusicTablesTest, EveryTableRoundTripsRowsAndWalksEachIndex) {
    CreateAll(MusicDatabaseTables());
    CreateAll(PhotoDatabaseTables());
    for (const auto* tables : {&MusicDatabaseTables(), &PhotoDatabaseTables()}) {
        for (const TMediaTableEntry& entry : *tables) {
            SCOPED_TRACE(entry.TableName);
            auto writer = entry.Make(&m_Database);
            writer->Open();
            Platform::TTableSchema schema = m_Database.ReadSchema(entry.TableName);
            for (int k = 0; k < 3; ++k) {
                writer->Insert();
                for (const auto& def : schema.Fields.Items())
                    if (def.DataType != TFieldType::ftAutoInc)
                        writer->FieldByName(def.Name)->SetValue(ValueFor(def, k));
                writer->Post();
            }
            // Round trip: the keys are handed out 1, 2, 3 in insertion order.
            const std::vector<int64_t> keys = {1, 2, 3};
            int seen = 0;
            for (writer->First(); !writer->Eof(); writer->Next(), ++seen) {
                int k = writer->FieldByName(schema.Fields[0].Name)->AsInteger() - 1;
                ASSERT_TRUE(k >= 0 && k < 3);
                for (const auto& def : schema.Fields.Items()) {
                    Platform::TField* field = writer->FieldByName(def.Name);
                    switch (def.DataType) {
                        case TFieldType::ftAutoInc:
                            break;
                        case TFieldType::ftInteger:
                            EXPECT_EQ(field->AsInteger(), 100 - 10 * k);
                            break;
                        case TFieldType::ftString:
                            EXPECT_EQ(field->AsString(),
                                      Platform::CutToChars(ValueFor(def, k).Str(), def.Size));
                            break;
                        case TFieldType::ftBoolean:
                            EXPECT_EQ(field->AsBoolean(), k % 2 == 1);
                            break;
                        case TFieldType::ftDateTime:
                            EXPECT_DOUBLE_EQ(field->AsDateTime(), 40000.25 - k);
                            break;
                        case TFieldType::ftBytes:
                            EXPECT_EQ(field->AsBytes(),
                                      std::string(static_cast<size_t>(def.Size), char(0x30 - k)));
                            break;
                    }
                }
            }
            EXPECT_EQ(seen, 3);
            writer->Close();

            // Each named index through a cursor of its own, all open at once.
            std::vector<std::unique_ptr<TMediaTable>> cursors;
            for (const auto& index : schema.Indexes.Items()) {
                SCOPED_TRACE(index.Name);
                auto cursor = entry.Make(&m_Database);
                cursor->SetIndexName(index.Name);
                cursor->Open();
                std::vector<int64_t> walked;
                for (cursor->First(); !cursor->Eof(); cursor->Next())
                    walked.push_back(cursor->FieldByName(schema.Fields[0].Name)->AsInteger());
                // Every data column falls as k rises, so an index walks the
                // rows backwards; the key field walks them forwards and a
                // binary string order puts "Cc" before "bB".
                std::string first = Platform::SplitFieldList(index.Fields)[0];
                const auto& def = schema.Fields[schema.FieldIndex(first)];
                std::vector<int64_t> expected = {3, 2, 1};
                if (def.DataType == TFieldType::ftAutoInc)
                    expected = keys;
                else if (def.DataType == TFieldType::ftString &&
                         !(index.Options & Platform::ixCaseInsensitive))
                    expected = {3, 1, 2};
                EXPECT_EQ(walked, expected);
                cursors.push_back(std::move(cursor));
            }
        }
    }
}

TEST_F(MusicTablesTest, FieldsAreBoundWhileOpen) {
    CreateAll(MusicDatabaseTables());
    CreateAll(PhotoDatabaseTables());
    TMusicFilesTable music(&m_Database, "Musicfiles", "MusicFiles");
    TPhotoFilesTable photo(&m_Database, "Photofiles", "PhotoFiles");
    TFoldersTable folders(&m_Database, "PhotoFolders", "Folder");
    TRenameFoldersTable rename(&m_Database, "MusicRenameFolders", "RenameFolder");
    THiddenTable hidden(&m_Database, "MusicHidden", "Hidden");
    TYearsTable years(&m_Database, "MusicYears", "Year");
    TTimeDateTable months(&m_Database, "PhotoTimeDate", "TimeDate");
    TFavoriteDetailsTable details(&m_Database, "MusicFavoriteDetails", "FavoriteDetail");
    TArtistsTable artists(&m_Database, "MusicArtists", "Artist");

    for (int round = 0; round < 2; ++round) {
        for (TMediaTable* t : std::initializer_list<TMediaTable*>{&music, &photo, &folders, &rename, &hidden,
                                                                  &years, &months, &details, &artists})
            t->Open();
        EXPECT_EQ(music.FieldId()->FieldName(), "MusicFilesId");
        EXPECT_EQ(music.FieldTrack()->FieldName(), "Track");
        EXPECT_EQ(music.FieldLGReferenceID()->FieldName(), "LGReferenceID");
        EXPECT_EQ(music.FieldColorFavDependency()->FieldName(), "ColorFavDependency");
        EXPECT_EQ(photo.FieldBitDepth()->FieldName(), "BitDepth");
        EXPECT_EQ(photo.FieldChecksum()->FieldName(), "Checksum");
        EXPECT_EQ(folders.FieldPath()->FieldName(), "FolderPath");
        EXPECT_EQ(folders.FieldHiddenCount()->FieldName(), "FolderHiddenCount");
        EXPECT_EQ(rename.FieldId(), nullptr);
        EXPECT_EQ(rename.FieldName()->FieldName(), "RenameFolderName");
        EXPECT_EQ(hidden.FieldDate()->FieldName(), "HiddenDate");
        EXPECT_EQ(years.FieldNumber()->FieldName(), "YearNumber");
        EXPECT_EQ(months.FieldTime()->FieldName(), "Time");
        EXPECT_EQ(details.FieldFileChecksum()->FieldName(), "FileChecksum");
        EXPECT_EQ(artists.FieldLocationType()->FieldName(), "LocationType");
        for (TMediaTable* t : std::initializer_list<TMediaTable*>{&music, &photo, &folders, &rename, &hidden,
                                                                  &years, &months, &details, &artists})
            t->Close();
        EXPECT_EQ(music.FieldId(), nullptr);
        EXPECT_EQ(music.FieldTrack(), nullptr);
        EXPECT_EQ(music.FieldFilePath(), nullptr);
        EXPECT_EQ(music.FieldHiddenId(), nullptr);
        EXPECT_EQ(folders.FieldName(), nullptr);
        EXPECT_EQ(folders.FieldRefCount(), nullptr);
        EXPECT_EQ(details.FieldGUID(), nullptr);
        EXPECT_EQ(artists.FieldLocationType(), nullptr);
    }
    // Closing the database closes the tables and clears their fields too.
    music.Open();
    m_Database.Close();
    EXPECT_FALSE(music.Active());
    EXPECT_EQ(music.FieldArtistId(), nullptr);
}

// A concrete class that forgot to bind its own level.
class TForgetfulTable : public TNameMediaSubTable {
public:
    using TNameMediaSubTable::TNameMediaSubTable;
    void CreateTableFile() override { CreateTableLayout(Id(), 10, true, false); }
};

TEST_F(MusicTablesTest, OpenFailures) {
    CreateAll(MusicDatabaseTables());
    auto messageOf = [](TMediaTable& table) -> std::string {
        try {
            table.Open();
        } catch (const EAbort&) {
            return "abort";
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    };
    TArtistsTable noId(&m_Database, "MusicArtists", "");
    EXPECT_EQ(messageOf(noId), "FId was not assigned any value");
    EXPECT_FALSE(noId.Active());

    TForgetfulTable forgetful(&m_Database, "Forgetful", "Forgetful");
    forgetful.CreateTableFile();
    EXPECT_EQ(messageOf(forgetful), "WRONG");
    EXPECT_FALSE(forgetful.Active());

    // A missing table: the engine's message goes to the debug output only.
    std::vector<std::string> lines;
    TDebugSink previous = SetDebugSink([&](const std::string& line) { lines.push_back(line); });
    TArtistsTable missing(&m_Database, "NoSuchTable", "Artist");
    EXPECT_EQ(messageOf(missing), "abort");
    SetDebugSink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("NoSuchTable"), std::string::npos) << lines[0];
}

TEST_F(MusicTablesTest, RowRules) {
    CreateAll(PhotoDatabaseTables());
    // The rename-folders name is unique; its key field is not an index.
    TRenameFoldersTable rename(&m_Database, "PhotoRenameFolders", "RenameFolder");
    rename.Open();
    rename.Insert();
    rename.FieldName()->SetAsString("HOLIDAY");
    rename.Post();
    rename.Insert();
    rename.FieldName()->SetAsString("HOLIDAY");
    try {
        rename.Post();
        ADD_FAILURE() << "duplicate name accepted";
    } catch (const Platform::EKivDatabaseError& e) {
        EXPECT_TRUE(e.IsKeyViolation()) << e.Message();
        rename.Cancel();
    }
    EXPECT_EQ(rename.RecordCount(), 1);
    EXPECT_TRUE(rename.FindKey({Platform::TDbValue(std::string("HOLIDAY"))}));

    // The letters name holds one character, not one byte.
    TLettersTable letters(&m_Database, "PhotoLetters", "Letter");
    letters.Open();
    letters.Insert();
    letters.FieldName()->SetAsString("\xC3\x89tude");
    letters.Post();
    EXPECT_EQ(letters.FieldName()->AsString(), "\xC3\x89");

    // Hidden state of a file row.
    TPhotoFilesTable files(&m_Database, "Photofiles", "PhotoFiles");
    files.Open();
    for (int hiddenId : {-1, 0, 7}) {
        files.Insert();
        files.FieldHiddenId()->SetAsInteger(hiddenId);
        files.Post();
        EXPECT_EQ(files.IsHidden(), hiddenId >= 0) << hiddenId;
    }
}

}  // namespace
