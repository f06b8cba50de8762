#pragma once
// A WHERE condition built from column names and typed values: terms joined by AND, each value a
// bound parameter. The table checks every column name against its own columns.
#include <string>
#include <vector>

#include "platform/odbc/dbvalue.h"

struct zsDbCondition
{
    enum eOp { EQ, NE, LT, LE, GT, GE, IN };
    struct Term
    {
        std::wstring sColumn;
        eOp eOperator = EQ;
        std::vector<zcDbValue> aValues;
    };
    std::vector<Term> aTerms;

    zsDbCondition() = default;
    zsDbCondition(const std::wstring& column, eOp op, zcDbValue value) { And(column, op, std::move(value)); }
    zsDbCondition& And(const std::wstring& column, eOp op, zcDbValue value)
    {
        aTerms.push_back({column, op, {std::move(value)}});
        return *this;
    }
    /// column IN (values); an empty list matches nothing.
    zsDbCondition& AndIn(const std::wstring& column, std::vector<zcDbValue> values)
    {
        aTerms.push_back({column, IN, std::move(values)});
        return *this;
    }
    bool IsEmpty() const { return aTerms.empty(); }
};

/// One column set by an update: a value, the database server's current time, or (bAdd) the
/// column's own value plus the value, computed by the server so that writers side by side add up.
struct zsDbAssignment
{
    std::wstring sColumn;
    zcDbValue value;
    bool bServerTime = false;
    bool bAdd = false;
};
