#include "editor/compare/textdiff.h"

#include <algorithm>

#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

// The shortest edit script of a[0..n) against b[0..m) as flags: onlyA[i] for a character of a
// that b lacks, onlyB[j] for one of b that a lacks. The unflagged characters of both are the
// common subsequence, in order.
class zcMyers
{
public:
    zcMyers(const wchar_t* a, int n, const wchar_t* b, int m, std::vector<char>& onlyA, std::vector<char>& onlyB)
        : m_a(a), m_b(b), m_onlyA(onlyA), m_onlyB(onlyB)
    {
        m_onlyA.assign(static_cast<size_t>(n), 0);
        m_onlyB.assign(static_cast<size_t>(m), 0);
        Diff(0, n, 0, m);
    }

private:
    void Diff(int a0, int a1, int b0, int b1)
    {
        while (a0 < a1 && b0 < b1 && m_a[a0] == m_b[b0]) {
            ++a0;
            ++b0;
        }
        while (a0 < a1 && b0 < b1 && m_a[a1 - 1] == m_b[b1 - 1]) {
            --a1;
            --b1;
        }
        if (a0 == a1 || b0 == b1) {
            std::fill(m_onlyA.begin() + a0, m_onlyA.begin() + a1, 1);
            std::fill(m_onlyB.begin() + b0, m_onlyB.begin() + b1, 1);
            return;
        }
        int x = 0, y = 0;
        if (!MiddleSnake(a0, a1 - a0, b0, b1 - b0, x, y)) {
            std::fill(m_onlyA.begin() + a0, m_onlyA.begin() + a1, 1);
            std::fill(m_onlyB.begin() + b0, m_onlyB.begin() + b1, 1);
            return;
        }
        Diff(a0, a0 + x, b0, b0 + y);
        Diff(a0 + x, a1, b0 + y, b1);
    }

    // A point (x, y) on a shortest edit path through the middle, found by searching from both ends
    // at once; false when there is none inside (no common character) or when the two parts differ
    // so much that finding it would cost more than kMaxEdits rounds: the caller then counts the
    // whole part as replaced, which keeps two long, wholly different texts fast.
    static constexpr int kMaxEdits = 2048;
    bool MiddleSnake(int ao, int n, int bo, int m, int& outX, int& outY)
    {
        const wchar_t* a = m_a + ao;
        const wchar_t* b = m_b + bo;
        const int maxD = std::min((n + m + 1) / 2, kMaxEdits);
        const int offset = maxD;
        const int len = 2 * maxD + 2;
        m_v1.assign(static_cast<size_t>(len), -1);
        m_v2.assign(static_cast<size_t>(len), -1);
        m_v1[offset + 1] = 0;
        m_v2[offset + 1] = 0;
        const int delta = n - m;
        const bool front = (delta % 2) != 0;
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (int d = 0; d < maxD; ++d) {
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const int k1o = offset + k1;
                int x1 = (k1 == -d || (k1 != d && m_v1[k1o - 1] < m_v1[k1o + 1])) ? m_v1[k1o + 1] : m_v1[k1o - 1] + 1;
                int y1 = x1 - k1;
                while (x1 < n && y1 < m && a[x1] == b[y1]) {
                    ++x1;
                    ++y1;
                }
                m_v1[k1o] = x1;
                if (x1 > n)
                    k1end += 2;
                else if (y1 > m)
                    k1start += 2;
                else if (front) {
                    const int k2o = offset + delta - k1;
                    if (k2o >= 0 && k2o < len && m_v2[k2o] != -1 && x1 >= n - m_v2[k2o]) {
                        outX = x1;
                        outY = y1;
                        return true;
                    }
                }
            }
            for (int k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const int k2o = offset + k2;
                int x2 = (k2 == -d || (k2 != d && m_v2[k2o - 1] < m_v2[k2o + 1])) ? m_v2[k2o + 1] : m_v2[k2o - 1] + 1;
                int y2 = x2 - k2;
                while (x2 < n && y2 < m && a[n - x2 - 1] == b[m - y2 - 1]) {
                    ++x2;
                    ++y2;
                }
                m_v2[k2o] = x2;
                if (x2 > n)
                    k2end += 2;
                else if (y2 > m)
                    k2start += 2;
                else if (!front) {
                    const int k1o = offset + delta - k2;
                    if (k1o >= 0 && k1o < len && m_v1[k1o] != -1) {
                        const int x1 = m_v1[k1o];
                        const int y1 = offset + x1 - k1o;
                        if (x1 >= n - x2) {
                            outX = x1;
                            outY = y1;
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    }

    const wchar_t* m_a;
    const wchar_t* m_b;
    std::vector<char>& m_onlyA;
    std::vector<char>& m_onlyB;
    std::vector<int> m_v1;
    std::vector<int> m_v2;
};

int Clamp(long long value, size_t size)
{
    return static_cast<int>(std::clamp<long long>(value, 0, static_cast<long long>(size)));
}

} // namespace

void zDiffCharacterRuns(const wchar_t* first, const wchar_t* second, std::vector<zsTextRun>& firstRuns,
                        std::vector<zsTextRun>& secondRuns)
{
    const int n = static_cast<int>(zeStrlen(first));
    const int m = static_cast<int>(zeStrlen(second));
    // Kept from call to call: a comparison's preview asks for many short texts.
    thread_local std::vector<char> onlyA, onlyB;
    zcMyers(first ? first : L"", n, second ? second : L"", m, onlyA, onlyB);
    int i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && !onlyA[static_cast<size_t>(i)] && !onlyB[static_cast<size_t>(j)]) {
            ++i;
            ++j;
            continue;
        }
        // One place of difference: every flagged character up to the next common one.
        const int si = i, sj = j;
        for (bool moved = true; moved;) {
            moved = false;
            for (; i < n && onlyA[static_cast<size_t>(i)]; ++i)
                moved = true;
            for (; j < m && onlyB[static_cast<size_t>(j)]; ++j)
                moved = true;
        }
        const int na = i - si, nb = j - sj;
        if (na > 0) {
            firstRuns.push_back({si, na});
            secondRuns.push_back({sj, 0});
        }
        if (nb > 0) {
            firstRuns.push_back({i, 0});
            secondRuns.push_back({sj, nb});
        }
    }
}

void zMarkTextRuns(std::wstring& text, const std::vector<zsTextRun>& runs)
{
    // Clamped to the unmarked text: a marker already put in is never split by a later one.
    const size_t size = text.size();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        const int start = Clamp(it->nStart, size);
        if (it->nLength > 0) {
            const int end = Clamp(static_cast<long long>(it->nStart) + it->nLength, size);
            text.insert(static_cast<size_t>(end), kTextMarkInsEnd);
            text.insert(static_cast<size_t>(start), kTextMarkInsStart);
        } else {
            text.insert(static_cast<size_t>(start), kTextMarkDeletion);
        }
    }
}

void zMarkersToHTML(std::string& html)
{
    zStrReplaceAllA(html, zToUTF8(kTextMarkDeletion), "<u><span style=\"border:1px solid red\">|</span></u>");
    zStrReplaceAllA(html, zToUTF8(kTextMarkInsStart), "<u><span style=\"border:1px solid navy\">");
    zStrReplaceAllA(html, zToUTF8(kTextMarkInsEnd), "</span></u>");
}

void zDoTextCompareHelper(const std::wstring& left, const std::wstring& right, std::string& leftHTML,
                          std::string& rightHTML)
{
    std::vector<zsTextRun> leftRuns, rightRuns;
    zDiffCharacterRuns(left.c_str(), right.c_str(), leftRuns, rightRuns);
    const auto side = [](const std::wstring& text, const std::vector<zsTextRun>& runs, std::string& html) {
        std::wstring marked = text;
        zMarkTextRuns(marked, runs);
        html = zToUTF8(zEscapeHTMLChars(marked));
        zMarkersToHTML(html);
    };
    side(left, leftRuns, leftHTML);
    side(right, rightRuns, rightHTML);
}
