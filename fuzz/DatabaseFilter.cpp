// Fuzzes the condition language of filters and the query statements.
// First byte even: the bytes are a filter, compiled against a fixed schema;
// the compiled SQL must hold nothing but the schema's quoted names, operators,
// parentheses and one "?" per bound value. First byte odd: the bytes are a
// statement run by a query on a scratch database inside a transaction that is
// rolled back; it must either run or raise EKivDatabaseError.

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Database/Database.h"
#include "Platform/Database/Expression.h"
#include "Platform/Database/Query.h"
#include "Platform/Database/Table.h"

using namespace Platform;

namespace {

const TTableSchema& Schema() {
    static TTableSchema schema = [] {
        TTableSchema s;
        s.Name = "Files";
        s.Fields.Add("Id", TFieldType::ftAutoInc, 0, true);
        s.Fields.Add("Path", TFieldType::ftString, 250);
        s.Fields.Add("Location", TFieldType::ftInteger);
        s.Fields.Add("Flag", TFieldType::ftBoolean);
        s.Fields.Add("Odd \"Name\"", TFieldType::ftInteger);
        s.AutoIncField = 0;
        return s;
    }();
    return schema;
}

void CheckCompiled(const TCompiledCondition& c) {
    std::string rest = c.Sql;
    for (const TFieldDef& f : Schema().Fields.Items()) {
        const std::string quoted = QuoteName(f.Name);
        for (size_t at; (at = rest.find(quoted)) != std::string::npos;) rest.replace(at, quoted.size(), " ");
    }
    size_t marks = 0;
    size_t i = 0;
    while (i < rest.size()) {
        char ch = rest[i];
        if (ch == ' ' || ch == '(' || ch == ')') {
            ++i;
            continue;
        }
        size_t end = rest.find_first_of(" ()", i);
        if (end == std::string::npos)
            end = rest.size();
        std::string word = rest.substr(i, end - i);
        i = end;
        if (word == "?") {
            ++marks;
            continue;
        }
        static const char* const allowed[] = {"AND", "OR", "NOT", "IS", "NULL", "=",
                                              "<>",  "<",  ">",   "<=", ">="};
        bool ok = false;
        for (const char* a : allowed) ok = ok || word == a;
        if (!ok)
            std::abort();  // input text reached the SQL
    }
    if (marks != c.Values.size())
        std::abort();
}

TDatabase* ScratchDatabase() {
    static TDatabase* db = [] {
        auto folder = std::filesystem::temp_directory_path() / ("kiv-fuzz-db-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        static const std::string scratch = folder.string();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch, ec);
        });
        auto* d = new TDatabase();  // lives for the whole run
        d->SetDirectory(folder.string());
        d->Open();
        TTable t(d);
        t.SetTableName("Files");
        t.FieldDefs().Add("Id", TFieldType::ftAutoInc, 0, true);
        t.FieldDefs().Add("Path", TFieldType::ftString, 250);
        t.FieldDefs().Add("Location", TFieldType::ftInteger);
        t.FieldDefs().Add("Flag", TFieldType::ftBoolean);
        t.IndexDefs().Add("PathIndex", "Path", ixCaseInsensitive);
        if (!t.Exists())
            t.CreateTable();
        t.Open();
        for (int i = 0; i < 3; ++i) {
            t.Append();
            t.FieldByName("Path")->SetAsString("p" + std::to_string(i));
            t.FieldByName("Location")->SetAsInteger(i);
            t.Post();
        }
        return d;
    }();
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        try {
            CheckCompiled(CompileCondition(text, Schema()));
        } catch (const EKivDatabaseError&) {
        }
        return 0;
    }
    TDatabase* db = ScratchDatabase();
    db->StartTransaction();
    try {
        TQuery q(db);
        q.SQL().Add(text);
        q.ExecSQL();
        if (q.Active()) {
            q.RecordCount();
            for (q.First(); !q.Eof(); q.Next())
                for (int i = 0; i < q.FieldCount(); ++i) q.Fields(i)->AsString();
        }
    } catch (const EKivDatabaseError&) {
    }
    db->Rollback();
    return 0;
}
