#include <cstdlib>

#include "PhotoDatabaseFixture.h"

namespace {

using PhotoDatabaseBasicsTest = PhotoDbTest;

TEST_F(PhotoDatabaseBasicsTest, TheTableObjectsFollowTheSchemaCursorByCursor) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Photofiles", ""},
        {"Photofiles", "PathIndex"},
        {"Photofiles", "ChecksumIndex"},
        {"Photofiles", "LocationIndex"},
        {"PhotoFolders", ""},
        {"PhotoFolders", "PathIndex"},
        {"PhotoFolders", "FolderNameIndex"},
        {"PhotoRenameFolders", ""},
        {"PhotoTimeDate", ""},
        {"PhotoTimeDate", "TimeDateNameIndex"},
        {"PhotoManufacturer", ""},
        {"PhotoManufacturer", "ManufacturerNameIndex"},
        {"PhotoModel", ""},
        {"PhotoModel", "ModelNameIndex"},
        {"PhotoLetters", ""},
        {"PhotoLetters", "LetterNameIndex"},
        {"PhotoHidden", ""},
        {"PhotoHidden", "HiddenNameIndex"},
        {"PhotoFavoriteMaster", ""},
        {"PhotoFavoriteMaster", "GUIDIndex"},
        {"PhotoFavoriteDetails", ""},
        {"PhotoFavoriteDetails", "MasterIndex"},
        {"PhotoFavoriteDetails", "MasterFileItemTypeIndex"},
        {"PhotoFavoriteDetails", "GUIDIndex"},
    };
    TDatabasePtr fresh(TDatabaseClass::Create<TTestPhotoDatabase>(nullptr));
    std::vector<std::pair<std::string, std::string>> actual;
    for (const auto& table : fresh->Tables()) actual.emplace_back(table->TableName(), table->IndexName());
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(fresh->Engine().DatabaseName(), "PHOTO");
    EXPECT_EQ(fresh->Directory(), "PhotoDatabase\\");

    std::string s;
    m_Db->GetVersionString(s);
    EXPECT_EQ(s, "KivMediaDatabase-3.99999-DBISAM");
    m_Db->GetVersionFileName(s);
    EXPECT_EQ(s, "KivMediaDatabase.kiv");
    m_Db->GetName(TDbId(), s);
    EXPECT_EQ(s, "PhotoDatabase");
    EXPECT_EQ(m_Db->GetDefaultValue(), -1);
    // Every table was created, the three photo groupings included.
    for (const char* name :
         {"PhotoTimeDate", "PhotoManufacturer", "PhotoModel", "PhotoFolders", "PhotoLetters"})
        EXPECT_TRUE(m_Db->Engine().TableExists(name)) << name;
}

TEST_F(PhotoDatabaseBasicsTest, EachGroupViewHasItsFileColumn) {
    const std::vector<std::pair<int32_t, const char*>> cases = {
        {1, "FolderId"}, {5, "LetterId"}, {13, "TimeDateId"}, {14, "ManufacturerId"},
        {15, "ModelId"}, {7, nullptr},    {8, nullptr},       {19, nullptr}};
    for (const auto& [view, column] : cases) {
        SCOPED_TRACE(view);
        Platform::TField* field = m_Db->GetCategoryField(view, m_Db->PhotoFiles());
        if (!column)
            EXPECT_EQ(field, nullptr);
        else
            EXPECT_EQ(field, m_Db->PhotoFiles()->FieldByName(column));
    }
}

TEST_F(PhotoDatabaseBasicsTest, MonthNamesUseTheSuitesAbbreviationsWhateverTheEnvironmentSays) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(TPhotoDatabase::MonthName(Day(2008, 3, 28, 13)), "2008 Mar");
    EXPECT_EQ(TPhotoDatabase::MonthName(Day(1999, 12, 1)), "1999 Dec");
}

}  // namespace
