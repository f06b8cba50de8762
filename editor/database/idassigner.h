#pragma once
// zcODBCwassigner: node IDs of a database-held document, reserved in blocks from the database's
// counter (table nextid), so that editors working on one database never hand out the same ID.
#include "quendle/model/document.h"

class zcDbTable;

class zcODBCwassigner : public zcIDAssigner
{
public:
    /// IDs stay at or below this (SQL INTEGER).
    static constexpr moID kIDCeiling = 2147483647u;
    /// The overflow warning comes when fewer IDs than this remain.
    static constexpr moID kIDWarningMargin = 100000u;
    static constexpr moID kNoBlock = 0xFFFFFFFFu;

    /// `nextIDTable` is the address of the driver's member (so the assigner reaches the table
    /// object the driver holds now, also after the tables were rebuilt).
    explicit zcODBCwassigner(zcDbTable** nextIDTable);

    /// The next ID of the reserved block; a new block of 201 (21 while stress tests run) when it
    /// is used up. 0 when no block could be reserved or the IDs would pass the ceiling.
    moID AssignID() override;
    /// IDs are never given back.
    void UnassignID(moID id) override {}
    /// Reads the counter: the next ID becomes its value + 1 (unchanged when it cannot be read).
    moID RetrieveNextID() override;
    moID GetBlockEnd() const { return m_nBlockEnd; }

private:
    zcDbTable** m_ppNextIDTable;
    moID m_nBlockEnd = kNoBlock;
};
