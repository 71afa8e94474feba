#pragma once
// Every test runs in its own KIV_ROOT: a fresh temporary folder that holds the
// runtime folder, the registry store, the drive table's folders and data. ctest
// runs each test in its own process, so the environment set here is the test's
// alone; the folder is removed afterwards.

#include <gtest/gtest.h>

#include <string>

namespace KivTestSupport {

// Makes a fresh KIV_ROOT with drive folders c/ and e/ and sets KIV_ROOT and
// KIV_DRIVES ("C=<root>/c;E=<root>/e"). Answers the root.
std::string MakeRoot();
// Removes a folder tree.
void RemoveTree(const std::string& path);
// Writes bytes to a file (creating parents); raises on failure.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace KivTestSupport

class KivTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's root folder and its drive folders.
    const std::string& Root() const { return m_Root; }
    std::string DriveC() const { return m_Root + "/c"; }
    std::string DriveE() const { return m_Root + "/e"; }

private:
    std::string m_Root;
};
