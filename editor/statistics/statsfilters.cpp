/*
 * Turns the numbers of a clicked sibling-pattern link into a filter and hands it to a section
 * window. One function packs document, window and numbers into an argument vector; the command
 * method unpacks the same layout, checks it and builds the filter. Both sides must agree on the
 * positions, the type tags and the count, which the sibling form has and the adjacent form lacks.
 */
#include "editor/statistics/statsfilters.h"

#include <cstring>
#include <set>

#include "editor/control/subtreeforms.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/filter/combine.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/filter/patternfilters.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/strings.h"

const char* const kSectionFilterTargetTag = "zcSectionFilterTarget";

namespace
{
// Numbers below 1 yield null without a lookup; callers take null as "no element type", not as a
// failure.
zcElement* ElementOf(zcDTD* dtd, const zcVariant& id)
{
    const int n = id.GetInt();
    return dtd && n > 0 ? dtd->GetElementByID(static_cast<moID>(n)) : nullptr;
}
}  // namespace

zcVariant zcInterfaceStatsController::ICallMethodNew(const char* method, const std::vector<zcVariant>& args)
{
    zcDebugInfo scope("zcInterfaceStatsController::ICallMethodNew");
    const bool siblings = method && std::strcmp(method, "FilterSiblingPattern") == 0;
    const bool adjacent = method && std::strcmp(method, "FilterSiblingPatternAdjacent") == 0;
    if (!siblings && !adjacent)
        return zcVariant(false);
    auto* doc = args.size() > 1 ? static_cast<zcDocument*>(args[0].GetPointerSafe("zcDocument")) : nullptr;
    // The cast back from void* makes no adjustment, so the argument must have been stored as a
    // zcSectionFilterTarget*, not as a pointer to a derived window class.
    auto* window = args.size() > 1 ? static_cast<zcSectionFilterTarget*>(args[1].GetPointerSafe(kSectionFilterTargetTag))
                                   : nullptr;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd || !window) {
        zcLog::LogStr(std::string(method) + ": no document or window, nothing built");
        return zcVariant(true);
    }
    if (siblings) {
        const int n = args.size() > 2 ? args[2].GetInt() : -1;
        // n is tested first because a negative value would wrap in the size_t cast. The count
        // covers the IDs given, not the types found: 2, 0, 7 passes with five arguments and yields
        // at most one type.
        if (n < 1 || args.size() != 3 + static_cast<size_t>(n)) {
            zcLog::LogStr("FilterSiblingPattern: the element count does not match the IDs given, nothing built");
            return zcVariant(true);
        }
        std::set<zcElement*> elements;
        for (size_t i = 3; i < args.size(); ++i)
            if (zcElement* e = ElementOf(dtd, args[i]))
                elements.insert(e);
        window->AddTemporaryUserFilter(std::make_unique<zcFilterSiblingPattern>(std::move(elements)));
        return zcVariant(true);
    }
    if (args.size() != 6) {
        zcLog::LogStr("FilterSiblingPatternAdjacent: not two node types, nothing built");
        return zcVariant(true);
    }
    // For "13,0,1,7" the left pair is class 13 without an element type, the right pair class 1
    // with the element of ID 7.
    const zcNodeTypeDescriptor left(args[2].GetInt(), ElementOf(dtd, args[3]));
    const zcNodeTypeDescriptor right(args[4].GetInt(), ElementOf(dtd, args[5]));
    if (left.IsAny() && right.GetElement()) {
        // The left-sibling row of a first child: it has no left sibling, so the filter is the
        // element type's nodes that come first among their siblings.
        auto first = std::make_unique<zcFilterNodeIntersection>();
        first->AddFilter(new zcFilterElement(right.GetElement()));
        first->AddFilter(new zcFilterFirstChild);
        window->AddTemporaryUserFilter(std::move(first));
        return zcVariant(true);
    }
    window->AddTemporaryUserFilter(std::make_unique<zcFilterSiblingPatternAdjacent>(left, right));
    return zcVariant(true);
}

zcInterfaceStatsController& zStatsController()
{
    static zcInterfaceStatsController controller;
    return controller;
}

std::vector<zcVariant> zSiblingPatternLinkArgs(zcDocument* doc, zcSectionFilterTarget* window,
                                               const std::wstring& linkArgs, bool adjacent)
{
    std::vector<int> numbers;
    size_t start = 0;
    // The <= lets the piece after the last comma be read. For "7,9", of size 3, the second piece
    // ends at 3, start becomes 4 and the loop stops.
    while (start <= linkArgs.size()) {
        size_t comma = linkArgs.find(L',', start);
        if (comma == std::wstring::npos)
            comma = linkArgs.size();
        const std::wstring piece = linkArgs.substr(start, comma - start);
        if (!piece.empty() && piece != L"/")
            numbers.push_back(zStringToInt(piece));
        start = comma + 1;
    }
    std::vector<zcVariant> args = {zcVariant(static_cast<void*>(doc), "zcDocument"),
                                   zcVariant(static_cast<void*>(window), kSectionFilterTargetTag)};
    // The count is of the numbers kept, so "7,,9" gives 2, 7, 9 and passes the method's size check
    // with five arguments.
    if (!adjacent)
        args.emplace_back(static_cast<int>(numbers.size()));
    for (int n : numbers)
        args.emplace_back(n);
    return args;
}
