// Node-ID blocks from the database counter, on an SQLite file.
#include <gtest/gtest.h>

#include "Shared/database/dbtable.h"
#include "editor/database/idassigner.h"
#include "platform/odbc/dbconnection.h"
#include "tests/Shared/database/dbtestenv.h"

namespace {

// Checks that zcODBCwassigner hands out node IDs in blocks of 201 reserved from a counter row, and
// gives 0 once a block would pass the ceiling. SetUp builds a one-column counter table in a fresh
// SQLite file. The tests set the row with SetCounter, take IDs through a new assigner and read the
// row back with Counter, so both the ID given and the value stored are checked. SetCounter has to
// run first, because SetUp leaves the table without a row.
class IDAssignerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Db.Open(zdtest::SqliteInfo(m_Dir.path / "ids.sqlite")));
        m_pTable = std::make_unique<zcDbTable>(L"zd_nextid", 1, &m_Db);
        m_pTable->AddColumn(L"nextnodeid", zDBCOL_INTEGER, zDBIDX_NONE);
        ASSERT_TRUE(m_pTable->Create());
        m_pRaw = m_pTable.get();
    }
    void SetCounter(int32_t value)
    {
        ASSERT_TRUE(m_Db.ExecSql(L"DELETE FROM zd_nextid"));
        ASSERT_TRUE(m_pTable->InsertRow("?", {value}));
        ASSERT_TRUE(m_Db.CommitTrans());
    }
    int32_t Counter()
    {
        EXPECT_TRUE(m_pTable->StartRead());
        EXPECT_TRUE(m_pTable->SelectNext());
        const int32_t v = m_pTable->GetInt(0);
        m_pTable->EndRead();
        return v;
    }
    zdtest::TempDir m_Dir;
    zcDbConnection m_Db;
    std::unique_ptr<zcDbTable> m_pTable;
    // The assigner is built from the address of a table pointer, which a unique_ptr cannot offer,
    // so SetUp copies the pointer here once the table exists.
    zcDbTable* m_pRaw = nullptr;
};

TEST_F(IDAssignerTest, ReservesBlocksOf201)
{
    SetCounter(5000);
    zcODBCwassigner assigner(&m_pRaw);
    assigner.SetNextID(7);  // a fresh assigner reserves a block whatever its next ID
    EXPECT_EQ(assigner.AssignID(), 5001u);
    EXPECT_EQ(Counter(), 5201);
    for (moID id = 5002; id <= 5201; ++id)
        ASSERT_EQ(assigner.AssignID(), id);
    EXPECT_EQ(Counter(), 5201) << "the block is served without the database";
    EXPECT_EQ(assigner.AssignID(), 5202u);
    // The row holds the last reserved ID: 5000 + 201 = 5201, and the call after 5201 moves it to
    // 5402.
    EXPECT_EQ(Counter(), 5402);
}

TEST_F(IDAssignerTest, RetrieveNextIDReadsTheCounterAndTheNextCallReservesAgain)
{
    SetCounter(100);
    zcODBCwassigner assigner(&m_pRaw);
    EXPECT_EQ(assigner.AssignID(), 101u);
    SetCounter(900);  // other editors reserved meanwhile
    zcIDAssigner* base = &assigner;
    EXPECT_EQ(base->RetrieveNextID(), 901u) << "virtual: the database's value";
    // The next ID now lies beyond the own block: the next call reserves a new one.
    EXPECT_EQ(assigner.AssignID(), 901u);
    EXPECT_EQ(Counter(), 1101);
}

TEST_F(IDAssignerTest, NoIDPassesTheIntegerCeiling)
{
    const moID ceiling = zcODBCwassigner::kIDCeiling;
    struct Case
    {
        int32_t counter;
        moID first;  // 0: refused
    };
    // Reserving adds 201 to the counter. From ceiling - 201 the block ends exactly on the ceiling
    // and is granted; from ceiling - 200 it would end one past it.
    const Case cases[] = {
        {int32_t(ceiling - 201 - 200000), ceiling - 201 - 200000 + 1},  // far below: no warning needed
        {int32_t(ceiling - 201), ceiling - 200},                       // the last whole block
        {int32_t(ceiling - 200), 0},                                   // would pass the ceiling
        {int32_t(ceiling), 0},
    };
    for (const Case& c : cases) {
        SetCounter(c.counter);
        zcODBCwassigner assigner(&m_pRaw);
        EXPECT_EQ(assigner.AssignID(), c.first) << c.counter;
        if (c.first == 0) {
            EXPECT_EQ(assigner.AssignID(), 0u) << "still refused on the next call";
        }
    }
    // The pointer handed over is valid but holds null: without a table the assigner answers 0.
    zcDbTable* none = nullptr;
    zcODBCwassigner withoutTable(&none);
    EXPECT_EQ(withoutTable.AssignID(), 0u);
}

}  // namespace
