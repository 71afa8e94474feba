// Peer program of the database-class tests: holds a media database of the test
// kind open in the middle of a transaction until it is killed. It works in the
// test's KIV_ROOT and drive table (inherited).
//
//   DatabasePeer <folder> <kept> <lost>   builds the database in folder (a
//       suite path), adds <kept> rows, takes a backup, adds <lost> rows, then
//       starts a transaction with <lost> more rows, prints "holding" and waits
//       until its input ends (the test kills it before that)

#include <cstdio>
#include <iostream>
#include <string>

#include "TestDatabase.h"

int main(int argc, char** argv) {
    if (argc != 4)
        return 64;
    TTestDatabase* db = TDatabaseClass::Create<TTestDatabase>(nullptr);
    db->SetDirectory(argv[1]);
    if (!db->OpenExistingDatabase() && !db->RecreateDatabase())
        return 2;
    const int kept = std::stoi(argv[2]);
    const int lost = std::stoi(argv[3]);
    db->AddRows("kept", kept);
    db->CreateBackup();
    if (!db->VerifyBackup())
        return 3;
    db->AddRows("lost", lost);
    db->Engine().StartTransaction();
    db->AddRows("open", lost);
    std::printf("holding\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    TObject::Free(db);
    return 0;
}
