// Open, import and write speed and memory on realistic dictionaries of both fixture shapes:
//   bench_quendle_load [rich entries (default 100000)] [runs (default 3)] [short entries (default 117000)]
// (0 entries leaves a shape out). For each shape it builds the fixture dictionary, writes it as
// native XML and as a native file, then loads each in fresh child processes and prints, per load,
// the best time, its ratio to the best of `xmllint --stream --noout` over the same XML measured in
// the same run (also in CPU time, which a busy machine disturbs less; a parallel load uses more
// CPU than wall time), the child's peak resident size (getrusage) beside the XML's size, the
// memory the load holds (anonymous resident size after the load minus before it: without the
// pages of the program and its libraries) beside the XML's size, and the heap bytes per node the
// loaded tree holds. The native XML read is printed twice: as a load makes it (a file of 1 MB and
// more parsed ahead on a worker thread) and with the parse on the reading thread, and beside them
// the parser alone (the reader's set-up, a handler that only counts elements). The write row
// opens the native file and times writing it as native XML to a file, beside `xmllint --stream
// --noout` over the written file, and prints the writer's peak resident size beyond the loaded
// document beside what the document holds.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/cputime.h"
#include "bench/common/memory.h"
#include "Shared/testdata/fixture.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/textintern.h"
#include "quendle/model/nodepool.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/saxsetup.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The general allocator's bytes in use and the node pool's blocks (which come from chunks of
// their own, outside the allocator).
size_t HeapInUse() {
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd + zdmodel::PoolBytesReserved();
}

size_t CountNodes(zcNode* n) {
  size_t c = 1;
  for (zcNode* k : n->GetChildren()) c += CountNodes(k);
  return c;
}

size_t Round8(size_t n) { return (n + 7) / 8 * 8; }

// Where a loaded tree's bytes go, counted from the model's own sizes (pool rounding included).
struct Census {
  size_t sharedValues = 0, utf8Values = 0, wideValues = 0;
  size_t elements = 0, texts = 0, nodeBytes = 0, childBytes = 0, valueBytes = 0, attrTextBytes = 0, textBytes = 0;
  void Add(zcNode* n) {
    // A node's block is its object and its room (values or text); what outgrew the room has a
    // block of its own.
    if (n->IsKindOfClass(NODE_TEXTNODE) || n->IsKindOfClass(NODE_CDATA)) {
      ++texts;
      nodeBytes += Round8(sizeof(zcText));
      textBytes += n->RoomBytes() + Round8(n->SpillBytes());
    } else {
      ++elements;
      nodeBytes += Round8(n->IsKindOfClass(NODE_ENTRY) ? sizeof(zcEntry) : sizeof(zcElementNode));
      valueBytes += n->RoomBytes() + Round8(n->SpillBytes());
      for (unsigned i = 0; i < n->GetNumAttributes(); ++i) {
        const zcAttrValue* v = n->GetValueSlot(i);
        if (size_t own = v->OwnTextBytes()) {
          attrTextBytes += Round8(own);
          ++(v->Kind() == zcAttrValue::UTF8 ? utf8Values : wideValues);
        } else if (v->IsSharedText()) {
          ++sharedValues;
        }
      }
    }
    childBytes += Round8(n->GetChildren().HeapBytes());
    for (zcNode* k : n->GetChildren()) Add(k);
  }
  void Print(size_t heap) const {
    size_t nodes = elements + texts;
    std::printf("  %zu element and %zu text nodes; bytes per node: node objects %.1f, child lists %.1f, "
                "value slots %.1f, attribute texts %.1f, text contents %.1f, rest of the heap %.1f\n",
                elements, texts, (double)nodeBytes / nodes, (double)childBytes / nodes, (double)valueBytes / nodes,
                (double)attrTextBytes / nodes, (double)textBytes / nodes,
                ((double)heap - nodeBytes - childBytes - valueBytes - attrTextBytes - textBytes) / nodes);
    std::printf("  %zu attribute values share %zu distinct short texts; %zu long texts held as UTF-8, %zu as wide text\n",
                sharedValues, zdmodel::InternedTextCount(), utf8Values, wideValues);
    std::printf("  node pool blocks hold %.1f MB of the heap's %.1f MB\n", zdmodel::PoolBytesReserved() / 1e6, heap / 1e6);
  }
};

// The document as native XML in the file `path`, as an export writes it.
bool WriteXML(zcDocument* doc, const std::string& path) { return zWriteNativeXMLFile(doc, zFromUTF8(path)); }

int64_t FileSize(const std::string& path) { return zGetFileSize(zFromUTF8(path)); }

// Child side: builds the fixture of the shape into <base>.xml and <base>.zddict, prints
// "entries nodes xml_bytes seconds".
int Make(int entries, const std::string& base, const std::string& shapeName) {
  auto t0 = Clock::now();
  zsFixtureStats st;
  size_t xmlBytes = 0;
  zeFixtureShape shape;
  if (!zParseFixtureShape(shapeName, shape) || !zWriteFixtureFiles(entries, base, &st, &xmlBytes, 1, shape)) return 2;
  std::printf("%zu %zu %zu %.3f\n", st.nEntries, st.nNodes, xmlBytes, Seconds(t0));
  std::fflush(stdout);
  std::_Exit(0);
}

// Child side: loads the file (write: opens the native file, then writes it as native XML to
// `target`), prints "seconds nodes heap_bytes cpu_seconds held_kb peak_kb" on stdout: held_kb the
// anonymous resident size the load added, peak_kb the highest resident size the timed step reached
// beyond the resident size before it.
int Child(const std::string& mode, const std::string& path, const std::string& target) {
  size_t heap0 = HeapInUse();
  const long anon0 = zdbench::AnonResidentKB();
  zdbench::PeakMeter peak;
  zcDocument doc;
  size_t parsedElements = 0;
  auto open = [&] {
    zcZedraFile io;
    io.AttachDoc(&doc);
    int progress = 0;
    std::wstring status;
    return io.OpenDatasource(zFromUTF8(path)) >= 0 && io.LoadDictionary(progress, status) == 0;
  };
  if (mode == "write" && !open()) return 2;
  const long held = zdbench::AnonResidentKB() - anon0;
  peak.Start();
  auto t0 = Clock::now();
  double cpu0 = zdbench::ProcessCPU();
  if (mode == "open") {
    if (!open()) return 2;
  } else if (mode == "xml" || mode == "xml1") {
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    if (mode == "xml1") r.nParseAheadFrom = -1;
    if (zReadNativeXMLFile(r, zFromUTF8(path)) != 0) return 2;
  } else if (mode == "parse") {
    // The parser alone, set up as the reader sets it up, over the same file: the share of a read
    // that is the parser's and no work of the reader's could take off.
    struct Counting : xercesc::DefaultHandler {
      size_t elements = 0;
      void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const, const xercesc::Attributes&) override {
        ++elements;
      }
    } handler;
    std::vector<std::wstring> errors;
    int64_t size = 0;
    bool failed = false, doctype = true;
    if (!zEnsureXMLLibrary(&errors)) return 2;
    {
      auto src = zOpenXMLFileSource(zFromUTF8(path), size, &failed, &errors, &doctype);
      if (!src) return 2;
      zcGuardedSAXReader guarded(&handler, &errors, doctype);
      xercesc::XMLPScanToken token;
      if (guarded.Get()->parseFirst(*src, token))
        while (guarded.Get()->parseNext(token)) {
        }
      guarded.Get()->parseReset(token);
    }
    parsedElements = handler.elements;
    if (failed || parsedElements == 0) return 2;
  } else if (mode == "write") {
    if (!WriteXML(&doc, target)) return 2;
  } else if (mode != "idle") {
    return 2;
  }
  double secs = Seconds(t0);
  double cpu = zdbench::ProcessCPU() - cpu0;
  const long peakKB = peak.PeakBeyondKB();
  size_t nodes = doc.GetDictionary() ? CountNodes(doc.GetDictionary()) : parsedElements;
  size_t heap = HeapInUse() - heap0;
  std::printf("%.6f %zu %zu %.6f %ld %ld\n", secs, nodes, heap, cpu, mode == "write" ? held : zdbench::AnonResidentKB() - anon0,
              peakKB);
  if (getenv("ZD_BENCH_STATUS")) {
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    while (f && fgets(line, sizeof line, f))
      if (!strncmp(line, "VmRSS", 5) || !strncmp(line, "VmHWM", 5) || !strncmp(line, "Rss", 3)) fprintf(stderr, "%s", line);
    if (f) fclose(f);
  }
  if (mode == "open" && doc.GetDictionary()) {
    Census c;
    c.Add(doc.GetDictionary());
    c.Print(heap);
  }
  std::fflush(stdout);
  // The document is left to the process exit: freeing it is not part of the measure.
  std::_Exit(0);
}

struct Result {
  bool ok = false;
  double secs = 0, cpu = 0;
  size_t nodes = 0, heap = 0;
  long maxRssKB = 0, heldKB = 0, peakKB = 0;
  std::string out;
};

// Runs this program again with the arguments; the parent stays small so that a child's peak
// resident size (which counts the pages it shares with its parent before exec) is its own.
Result RunChild(const char* self, const char* mode, const std::string& path, const char* extra = nullptr,
                const std::string& target = "-") {
  // With `extra` (the entry count) the child makes the fixture of the shape `mode` names.
  Result r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    if (extra) execl(self, self, "--make", extra, path.c_str(), mode, (char*)nullptr);
    else execl(self, self, "--child", mode, path.c_str(), target.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t k;
  while ((k = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)k);
  close(fds[0]);
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.out = out;
  r.ok = std::sscanf(out.c_str(), "%lf %zu %zu %lf %ld %ld", &r.secs, &r.nodes, &r.heap, &r.cpu, &r.heldKB, &r.peakKB) == 6;
  r.maxRssKB = ru.ru_maxrss;
  return r;
}

Result Best(const char* self, const char* mode, const std::string& path, int runs, const std::string& target = "-") {
  Result best;
  for (int i = 0; i < runs; ++i) {
    Result r = RunChild(self, mode, path, nullptr, target);
    if (!r.ok) return r;
    if (!best.ok || r.secs < best.secs) {
      long rss = std::max(best.maxRssKB, r.maxRssKB), peak = std::max(best.peakKB, r.peakKB);
      best = r;
      best.maxRssKB = rss;
      best.peakKB = peak;
    }
  }
  return best;
}

// Best wall and CPU seconds of xmllint over the file (CPU: user and system time of the children).
struct LintTimes {
  double secs = 0, cpu = 0;
};

LintTimes XmllintTimes(const std::string& path, int runs) {
  LintTimes best;
  for (int i = 0; i < runs; ++i) {
    struct rusage before {}, after {};
    getrusage(RUSAGE_CHILDREN, &before);
    auto t0 = Clock::now();
    std::string cmd = "xmllint --stream --noout '" + path + "' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    double s = Seconds(t0);
    getrusage(RUSAGE_CHILDREN, &after);
    auto tv = [](const timeval& t) { return (double)t.tv_sec + t.tv_usec / 1e6; };
    double c = tv(after.ru_utime) + tv(after.ru_stime) - tv(before.ru_utime) - tv(before.ru_stime);
    if (best.secs == 0 || s < best.secs) best.secs = s;
    if (best.cpu == 0 || c < best.cpu) best.cpu = c;
  }
  return best;
}

// Makes the fixture of the shape and prints its loads beside xmllint; false when something failed.
bool RunShape(const char* self, zeFixtureShape shape, int entries, int runs) {
  const std::string base = "/tmp/zdbench-load-" + std::to_string(getpid()) + "-" + zFixtureShapeName(shape);
  const std::string xmlPath = base + ".xml", filePath = base + ".zddict";
  size_t xmlBytes = 0, fixtureNodes = 0, fixtureEntries = 0;
  double makeSecs = 0;
  {
    Result made = RunChild(self, zFixtureShapeName(shape), base, std::to_string(entries).c_str());
    if (std::sscanf(made.out.c_str(), "%zu %zu %zu %lf", &fixtureEntries, &fixtureNodes, &xmlBytes, &makeSecs) != 4) {
      std::printf("the %s fixture could not be made\n", zFixtureShapeName(shape));
      return false;
    }
    std::printf("\n%s fixture: %zu entries, %zu nodes (%.1f per entry), native XML %.1f MB (built and written in %.1f s)\n",
                zFixtureShapeName(shape), fixtureEntries, fixtureNodes, (double)fixtureNodes / (double)fixtureEntries,
                xmlBytes / 1e6, makeSecs);
  }
  LintTimes lintTimes = XmllintTimes(xmlPath, runs);
  double lint = lintTimes.secs;
  std::printf("xmllint --stream --noout: %.3f s (CPU %.3f s)\n", lint, lintTimes.cpu);
  Result idle = Best(self, "idle", filePath, 1);
  const std::string writtenPath = base + "-written.xml";
  std::printf("%-22s %9s %8s %9s %10s %12s %10s %10s %10s %12s\n", "step", "seconds", "ratio", "CPU s", "CPU ratio",
              "peak RSS MB", "RSS/XML", "held MB", "held/XML", "heap B/node");
  struct Row {
    const char* mode;
    const char* label;
    const std::string& path;
  } rows[] = {{"open", "native file open", filePath}, {"xml", "native XML read", xmlPath},
                {"xml1", "  the same, one thread", xmlPath}, {"parse", "  the parser alone", xmlPath}, {"write", "native XML write", filePath}};
  bool ok = true;
  for (const Row& row : rows) {
    const bool write = std::strcmp(row.mode, "write") == 0;
    Result r = Best(self, row.mode, row.path, runs, write ? writtenPath : "-");
    if (!r.ok || r.nodes == 0) {
      std::printf("%-22s failed\n", row.label);
      ok = false;
      continue;
    }
    // A write compares with xmllint over the file it wrote.
    LintTimes against = lintTimes;
    size_t bytes = xmlBytes;
    if (write) {
      against = XmllintTimes(writtenPath, runs);
      bytes = (size_t)std::max<int64_t>(1, (int64_t)FileSize(writtenPath));
    }
    std::printf("%-22s %9.3f %8.2f %9.3f %10.2f %12.1f %10.2f %10.1f %10.2f %12.1f\n", row.label, r.secs,
                against.secs > 0 ? r.secs / against.secs : 0.0, r.cpu, against.cpu > 0 ? r.cpu / against.cpu : 0.0,
                r.maxRssKB / 1024.0, r.maxRssKB * 1024.0 / (double)xmlBytes, r.heldKB / 1024.0,
                r.heldKB * 1024.0 / (double)xmlBytes, (double)r.heap / (double)r.nodes);
    if (write)
      std::printf("  written %.1f MB; xmllint --stream --noout over it %.3f s (CPU %.3f s); the writer's peak beyond "
                  "the loaded document %.1f MB, the document holds %.1f MB\n",
                  bytes / 1e6, against.secs, against.cpu, r.peakKB / 1024.0, r.heldKB / 1024.0);
    size_t eol = r.out.find('\n');
    if (eol != std::string::npos && eol + 1 < r.out.size()) std::printf("%s", r.out.c_str() + eol + 1);
  }
  std::printf("goals: native XML read 2.5, native file open 1.0, native XML write 1.0 (ratios to xmllint), held/XML 2.0\n");
  std::printf("(peak RSS of an idle child: %.1f MB; fixture nodes below the dictionary: %zu; %ld cores)\n",
              idle.maxRssKB / 1024.0, fixtureNodes, sysconf(_SC_NPROCESSORS_ONLN));
  std::remove(writtenPath.c_str());
  std::remove(xmlPath.c_str());
  std::remove(filePath.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2], argv[3], argv[4]);
  if (argc == 5 && std::strcmp(argv[1], "--make") == 0) return Make(std::atoi(argv[2]), argv[3], argv[4]);
  const int richEntries = argc > 1 ? std::max(0, std::atoi(argv[1])) : 100000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int shortEntries = argc > 3 ? std::max(0, std::atoi(argv[3])) : 117000;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  int rc = 0;
  if (richEntries > 0 && !RunShape(self, zeFixtureShape::Rich, richEntries, runs)) rc = 1;
  if (shortEntries > 0 && !RunShape(self, zeFixtureShape::Short, shortEntries, runs)) rc = 1;
  return rc;
}
