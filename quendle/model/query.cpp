/*
 * Resolves a slash-separated path by keeping a list of context nodes and replacing it at each
 * element step with the matching children. Evaluate splits the path, passes element steps through
 * ParseStep and Apply, and turns the final context, or a closing text() or @ step, into strings. A
 * malformed path and a path without matches both end as an empty list, so callers cannot tell them
 * apart.
 */
#include "quendle/model/query.h"

#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

namespace {

bool IsText(const zcNode* n) { return n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA); }

std::wstring OwnText(const zcNode* n)
{
  if (IsText(n)) return static_cast<const zcText*>(n)->GetText();
  std::wstring text;
  for (const zcNode* c : n->GetChildren())
    if (IsText(c)) text += static_cast<const zcText*>(c)->GetText();
  return text;
}

// One element step: a name ("*" for any) and an optional 1-based position (0: all).
struct Step {
  std::wstring name;
  long position = 0;
};

bool ParseStep(const std::wstring& text, Step& out)
{
  size_t open = text.find(L'[');
  out.name = text.substr(0, open);
  out.position = 0;
  if (out.name.empty()) return false;
  if (open == std::wstring::npos) return true;
  // Requires one to nine digits between the brackets, which keeps `n` within a 32-bit long.
  // "A[12]" has size 5 and its bracket at 1, so 5 - 1 - 2 = 2 digits.
  if (text.back() != L']' || open + 2 >= text.size() || text.size() - open - 2 > 9) return false;
  long n = 0;
  for (size_t i = open + 1; i + 1 < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    n = n * 10 + (text[i] - L'0');
  }
  out.position = n;
  // Position 0 is refused because Step uses 0 for "all".
  return n > 0;
}

bool Matches(const zcNode* child, const Step& step)
{
  if (!child->IsElementNode()) return false;
  return step.name == L"*" || child->GetElement()->GetName() == step.name;
}

std::vector<const zcNode*> Apply(const std::vector<const zcNode*>& context, const Step& step)
{
  std::vector<const zcNode*> out;
  for (const zcNode* n : context) {
    // Counting restarts for each context node, so "B/C[1]" gives the first C of every B, not one C
    // overall.
    long seen = 0;
    for (const zcNode* c : n->GetChildren()) {
      if (!Matches(c, step)) continue;
      ++seen;
      if (step.position == 0) {
        out.push_back(c);
      } else if (seen == step.position) {
        out.push_back(c);
        break;
      }
    }
  }
  return out;
}

// Evaluates the path; stops after the first result when firstOnly.
std::vector<std::wstring> Evaluate(const zcNode* node, const std::wstring& path, bool firstOnly)
{
  std::vector<std::wstring> results;
  if (!node) return results;
  std::wstring p = path;
  if (!p.empty() && p.front() == L'/') p.erase(0, 1);
  if (!p.empty() && p.front() == L'/') return results;  // "//..." is not part of the language
  // Only one trailing slash is dropped. "A//" still leaves an empty second step, which ParseStep
  // rejects.
  if (!p.empty() && p.back() == L'/') p.pop_back();

  std::vector<std::wstring> steps;
  if (!p.empty()) {
    size_t start = 0;
    for (;;) {
      size_t slash = p.find(L'/', start);
      steps.push_back(p.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
      if (slash == std::wstring::npos) break;
      start = slash + 1;
    }
  }

  std::vector<const zcNode*> context{node};
  for (size_t i = 0; i < steps.size(); ++i) {
    const std::wstring& s = steps[i];
    bool last = i + 1 == steps.size();
    if (s == L"text()" || (!s.empty() && s[0] == L'@')) {
      if (!last) return results;
      for (const zcNode* n : context) {
        if (s[0] == L'@') {
          zcElement* e = n->GetElement();
          const zcAttribute* a = e ? e->FindAttributeByName(s.c_str() + 1) : nullptr;
          // An attribute the element type has counts as a match even when its string is empty, so
          // zQuery stops there.
          if (s.size() > 1 && a) results.push_back(n->GetAttributeDeprecatedAsString(a, L","));
        } else {
          for (const zcNode* c : n->GetChildren())
            if (IsText(c)) results.push_back(static_cast<const zcText*>(c)->GetText());
        }
        // Checked once per context node, so several texts of one node may be gathered; zQuery
        // takes the first.
        if (firstOnly && !results.empty()) return results;
      }
      return results;
    }
    Step step;
    if (!ParseStep(s, step)) return results;
    context = Apply(context, step);
    if (context.empty()) return results;
  }
  for (const zcNode* n : context) {
    results.push_back(OwnText(n));
    if (firstOnly) break;
  }
  return results;
}

}  // namespace

std::wstring zQuery(const zcNode* node, const std::wstring& path)
{
  std::vector<std::wstring> r = Evaluate(node, path, true);
  return r.empty() ? std::wstring() : r.front();
}

std::wstring zQueryS(const zcNode* node, const std::wstring& path) { return zQuery(node, path); }

std::vector<std::wstring> zQueryAll(const zcNode* node, const std::wstring& path)
{
  return Evaluate(node, path, false);
}
