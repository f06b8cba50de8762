/*
 * Keeps weighted actions in rows and runs one at random. AddAction fills the rows; DoRandomAction
 * then draws a number below TotalWeight and lets RowForDraw turn it into a row. Both skip weights
 * of 0 or less and must go on agreeing, or some draws would find no row.
 */
#include "Shared/stresstest/actionlist.h"

#include <cstdlib>

#include "quendle/base/log.h"
#include "quendle/text/utf.h"

std::wstring zStressRandomJumble(const std::wstring& characters, int minLength, int maxLength)
{
    if (characters.empty())
        return std::wstring();
    // Both bounds are included; a maximum not above the minimum gives exactly minLength.
    const int length = minLength + (maxLength > minLength ? std::rand() % (maxLength - minLength + 1) : 0);
    std::wstring text;
    for (int i = 0; i < length; ++i)
        text += characters[static_cast<size_t>(std::rand()) % characters.size()];
    return text;
}

void zcActionList::AddAction(int id, int weight, const std::wstring& name, const std::wstring& className,
                             zcAction* action)
{
    if (!action)
        return;
    Row row;
    row.nID = id;
    row.nWeight = weight;
    row.sName = name;
    row.sClassName = className;
    row.pAction.reset(action);
    m_aRows.push_back(std::move(row));
}

int zcActionList::TotalWeight() const
{
    int total = 0;
    for (const Row& row : m_aRows)
        if (row.nWeight > 0)
            total += row.nWeight;
    return total;
}

// With weights 2, 0 and 3 the total is 5: draws 0 and 1 give row 0, draws 2 to 4 give row 2.
int zcActionList::RowForDraw(int r) const
{
    if (r < 0)
        return -1;
    for (size_t i = 0; i < m_aRows.size(); ++i) {
        if (m_aRows[i].nWeight <= 0)
            continue;
        if (r < m_aRows[i].nWeight)
            return static_cast<int>(i);
        r -= m_aRows[i].nWeight;
    }
    return -1;
}

int zcStressTestGenericActionList::DoRandomAction()
{
    const int total = m_Actions.TotalWeight();
    if (total <= 0)
        return 0;
    const int row = m_Actions.RowForDraw(std::rand() % total);
    zcAction* action = row < 0 ? nullptr : m_Actions.GetAction(static_cast<unsigned>(row));
    if (!action)
        return 0;
    // Stored before Do runs, so the ID is already current inside the action.
    m_nLastID = m_Actions.GetID(static_cast<unsigned>(row));
    moLog("STRESSACTION:%s", zToUTF8(m_Actions.GetName(static_cast<unsigned>(row))).c_str());
    return action->Do();
}
