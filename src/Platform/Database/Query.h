#pragma once
// The query component for the few statements the suite runs as SQL text:
//
//   SELECT * | field {, field} FROM table [WHERE cond]
//   UPDATE table SET field = literal {, field = literal} [WHERE cond]
//   DELETE FROM table [WHERE cond]
//   ALTER TABLE table ADD [COLUMN] field type [DEFAULT number | TRUE | FALSE | NULL]
//       type: INTEGER, SMALLINT, BOOLEAN, DATETIME, VARCHAR(n), CHAR(n), BYTES(n)
//
// with cond as in Expression.h. The text is parsed here, every table and field
// name is checked against the database's schema and written from the schema,
// and every literal is bound, so the SQL handed to the engine never contains
// text taken from the statement. Anything else is refused with an error.

#include <string>
#include <vector>

#include "Platform/Database/DataSet.h"

namespace Platform {

class TQuery : public TDataSet {
public:
    explicit TQuery(TDatabase* database = nullptr);
    ~TQuery() override;

    // The statement text, built line by line as the suite does.
    class TSQLLines {
    public:
        void Clear() { m_Text.clear(); }
        void Add(const std::string& line) {
            if (!m_Text.empty())
                m_Text += '\n';
            m_Text += line;
        }
        const std::string& Text() const { return m_Text; }

    private:
        std::string m_Text;
    };
    TSQLLines& SQL() { return m_SQL; }

    // Runs the statement; a SELECT opens its result.
    void ExecSQL();
    // Runs a SELECT and opens its result.
    void Open() override;
    void Close() override;

    // Rows changed by the last UPDATE or DELETE.
    int RowsAffected() const { return m_RowsAffected; }

    // The result of a SELECT: its rows in the table's stored order.
    int RecordCount();
    void First();
    void Next();
    bool Eof();

    const TDbValue& FieldValue(int index) override;
    void SetFieldValue(int index, TDbValue value) override;

private:
    void Load();

    TSQLLines m_SQL;
    std::string m_SelectSql;
    std::vector<TDbValue> m_SelectValues;
    bool m_Loaded = false;
    std::vector<std::vector<TDbValue>> m_Rows;
    size_t m_Pos = 0;
    int m_RowsAffected = 0;
};

}  // namespace Platform
