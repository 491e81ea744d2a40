// The record path of a collection, 100k records at a time, in the host's in-memory repository:
// the whole record request as GetCIMInstances runs it (read, cut the newest lines, parse, hold
// the records, create, fill and commit their instances); the property maps that GetLogInfo
// gives its callers, and instances made from such maps; and the association pass over the
// committed records. Each reports records per second and the heap bytes that one record
// leaves behind, the figure that decides how many pages a million records touch.
//
//   build/bench/instances_bench --benchmark_filter=RecordInstances
//
// With --after-thread, a thread is started and joined first: hvxhost has run threads of its
// own by the time a large log's records are made (the parallel read of the file), and from
// then on libstdc++ changes every shared handle's count with an atomic operation, which a
// process that never had a thread is spared.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "hostcontrol.h"
#include "schema/eventlogschema.h"
#include "teventlog.h"

namespace {

using eventlog_schema::kAssociationClass;
using eventlog_schema::kMessageLogClass;
using eventlog_schema::kRecordClass;
using NQORHVX20::CreateDataNamespace;
using NQORHVX20::LoadSchemaFile;
using NQORHVX20::TMemoryNamespace;

const int kRecords = 100000;

// A system tree with one configured log of kRecords classic lines: rising time stamps,
// programs with and without [pid], messages of 40 to 200 bytes. Removed at exit.
class TTree {
 public:
  TTree() {
    char pattern[] = "/tmp/hvx-instances-bench.XXXXXX";
    m_root = ::mkdtemp(pattern);
    std::filesystem::create_directories(m_root + "/etc");
    std::filesystem::create_directories(m_root + "/var/log");
    std::ofstream(m_root + "/etc/syslog.conf") << "*.info\t/var/log/messages\n";
    std::ofstream log(m_root + "/var/log/messages");
    static const char* kPrograms[] = {"kernel", "sshd", "CRON", "systemd", "su", "postfix/smtpd"};
    static const char kWords[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937 engine(11);
    long seconds = 0;
    for (int i = 0; i < kRecords; ++i) {
      seconds += static_cast<long>(engine() % 40);
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "Dec %2ld %02ld:%02ld:%02ld", 1 + (seconds / 86400) % 28,
                    (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
      std::string line = std::string(stamp) + " web01 " + kPrograms[engine() % 6];
      if (engine() % 2) line += "[" + std::to_string(100 + engine() % 30000) + "]";
      line += ": ";
      const size_t length = line.size() + 40 + engine() % 161;
      while (line.size() < length) {
        for (unsigned w = 2 + engine() % 8; w > 0; --w) line += kWords[engine() % 36];
        line += ' ';
      }
      log << line << '\n';
    }
  }
  ~TTree() { std::filesystem::remove_all(m_root); }
  const std::string& Root() const { return m_root; }

 private:
  std::string m_root;
};

// The plug-in's schema file, read once for all iterations.
const NQORHVX20::TSchema& Schema() {
  static const NQORHVX20::TSchema schema = LoadSchemaFile(HVX_SCHEMA_FILE);
  return schema;
}

// The host as hvxhost sets it up for one run: a fresh data namespace from the plug-in's schema,
// files below the tree.
struct THost {
  THost() : nameSpace(CreateDataNamespace(Schema())) {
    static const TTree tree;
    NQORHVX20::SetFileRoot(tree.Root());
    ::setenv("HVX_EVENTLOG_MAX", std::to_string(kRecords).c_str(), 1);
  }
  std::shared_ptr<NQORHVX20::ICIMClass> Class(const char* name) const {
    return nameSpace->GetClass(name, PropertyMap());
  }
  std::shared_ptr<TMemoryNamespace> nameSpace;
};

// The state, its timer stopped.
benchmark::State& Paused(benchmark::State& state) {
  state.PauseTiming();
  return state;
}

// One iteration on a host of its own that times one step alone (Time): making the host,
// whatever the iteration does around the step, and releasing the host with everything it
// committed all stay out of the time.
class TIteration {
 public:
  explicit TIteration(benchmark::State& state) : m_state(Paused(state)) {}
  // The host is replaced by a fresh one rather than only destroyed: its instances are then
  // released while the next namespace is already allocated, which keeps glibc from trimming the
  // heap between iterations; without that, the iterations after the first moved by up to a
  // tenth.
  ~TIteration() {
    m_host = THost();
    m_state.ResumeTiming();
  }

  THost& Host() { return m_host; }

  template <class TStep>
  void Time(TStep&& step) {
    m_state.ResumeTiming();
    step();
    m_state.PauseTiming();
  }

 private:
  // Declared before the host, so that the timer stops before the host is made.
  benchmark::State& m_state;
  THost m_host;
};

// Bytes in use, in the heap proper and in the large blocks that the allocator maps on its own.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void Finish(benchmark::State& state, std::size_t bytes, std::size_t records) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
  state.counters["heap_bytes_per_record"] =
      static_cast<double>(bytes) / static_cast<double>(records ? records : 1);
}

// A whole record request: what a data request costs per record, instances included. The bytes
// are those that the committed instances hold.
void BM_RecordCollection(benchmark::State& state) {
  std::size_t bytes = 0, records = 0;
  for (auto _ : state) {
    TIteration run(state);
    const std::size_t before = HeapInUse();
    run.Time([&] { TEventLog(run.Host().Class(kRecordClass)).GetCIMInstances(); });
    records = run.Host().nameSpace->GetCommitted(kRecordClass).size();
    bytes = HeapInUse() - before;
  }
  Finish(state, bytes, records);
}
BENCHMARK(BM_RecordCollection)->Unit(benchmark::kMillisecond);

// Read, cut, parse and map: the record list as GetLogInfo gives it.
void BM_RecordList(benchmark::State& state) {
  THost host;
  std::size_t bytes = 0, records = 0;
  for (auto _ : state) {
    TEventLog collector(host.Class(kRecordClass));
    const std::size_t before = HeapInUse();
    TRecordList list = collector.GetLogInfo();
    bytes = HeapInUse() - before;
    records = list.size();
    state.PauseTiming();
    list = TRecordList();
    state.ResumeTiming();
  }
  Finish(state, bytes, records);
}
BENCHMARK(BM_RecordList)->Unit(benchmark::kMillisecond);

// Create, fill and commit one instance per map of a prepared record list (GenerateCIMInstance). The
// bytes are those that the instances hold once the list is gone.
void BM_RecordInstances(benchmark::State& state) {
  std::size_t bytes = 0, records = 0;
  for (auto _ : state) {
    TIteration run(state);
    TEventLog collector(run.Host().Class(kRecordClass));
    const std::size_t before = HeapInUse();
    TRecordList list = collector.GetLogInfo();
    records = list.size();
    run.Time([&] {
      for (PropertyMap& properties : list)
        collector.GenerateCIMInstance(std::move(properties), kRecordClass);
    });
    list = TRecordList();
    bytes = HeapInUse() - before;
  }
  Finish(state, bytes, records);
}
BENCHMARK(BM_RecordInstances)->Unit(benchmark::kMillisecond);

// One association per committed record, against one message log.
void BM_Associations(benchmark::State& state) {
  std::size_t bytes = 0, records = 0;
  for (auto _ : state) {
    TIteration run(state);
    TEventLog(run.Host().Class(kMessageLogClass)).GetCIMInstances();
    TEventLog(run.Host().Class(kRecordClass)).GetCIMInstances();
    records = run.Host().nameSpace->GetCommitted(kRecordClass).size();
    const std::size_t before = HeapInUse();
    run.Time([&] { TEventLog(run.Host().Class(kAssociationClass)).GetCIMInstances(); });
    bytes = HeapInUse() - before;
  }
  Finish(state, bytes, records);
}
BENCHMARK(BM_Associations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string afterThread = "--after-thread";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == afterThread) {
      std::thread([] {}).join();
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
