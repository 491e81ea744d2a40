// Formatting on several threads: the texts reach the sink whole and in order, whatever the
// number of threads and chunks, the workers stay a bounded number of chunks ahead of the sink,
// and a failure on a worker reaches the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "orderedformat.h"

namespace {

using hvxhost::FormatInOrder;

// The text of items [0, count): one line per item.
std::string Expected(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += std::to_string(i) + "\n";
  return text;
}

TEST(FormatInOrder, HandsEveryChunkOnInOrder) {
  struct TCase {
    std::size_t count;
    std::size_t chunk;
    unsigned threads;
  };
  const TCase cases[] = {
      {0, 4, 4},    {1, 4, 4},    {4, 4, 4},    {5, 4, 4},      {1000, 7, 1},
      {1000, 7, 3}, {1000, 1, 4}, {1000, 0, 2}, {999, 1000, 4}, {10000, 16, 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items, chunks of " + std::to_string(c.chunk) + ", " +
                 std::to_string(c.threads) + " threads");
    std::string out;
    std::size_t sinks = 0;
    const std::thread::id caller = std::this_thread::get_id();
    FormatInOrder(
        c.count, c.chunk, c.threads,
        [](std::size_t begin, std::size_t end, std::string& text) {
          EXPECT_TRUE(text.empty());
          // Uneven work, so that later chunks are often done before earlier ones.
          if (begin % 3 == 0) std::this_thread::yield();
          for (std::size_t i = begin; i < end; ++i) text += std::to_string(i) + "\n";
        },
        [&](const std::string& text) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          out += text;
          ++sinks;
        });
    EXPECT_EQ(out, Expected(c.count));
    const std::size_t chunk = c.chunk == 0 ? 1 : c.chunk;
    EXPECT_EQ(sinks, (c.count + chunk - 1) / chunk);
  }
}

// A slow sink holds the workers back: while chunk c is handed on, no chunk beyond c + 2 x
// threads has been started, so the memory held stays a few chunks however long the run.
TEST(FormatInOrder, NoMoreThanTwoChunksAThreadAreFormattedAheadOfTheSink) {
  constexpr unsigned kThreads = 4;
  constexpr std::size_t kChunks = 60;
  std::atomic<std::size_t> started{0};
  std::size_t sunk = 0;
  std::size_t mostAhead = 0;
  FormatInOrder(
      kChunks, 1, kThreads,
      [&](std::size_t, std::size_t, std::string& text) {
        ++started;
        text = "x";
      },
      [&](const std::string&) {
        ++sunk;
        mostAhead = std::max(mostAhead, started.load() - sunk);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      });
  EXPECT_EQ(sunk, kChunks);
  EXPECT_LE(mostAhead, 2 * kThreads);
  // The workers did run ahead of the sink, or the bound was never put to the test.
  EXPECT_GT(mostAhead, 0u);
}

TEST(FormatInOrder, AFailureOfAWorkerOrOfTheSinkReachesTheCaller) {
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::atomic<std::size_t> formatted{0};
    EXPECT_THROW(FormatInOrder(
                     100000, 10, threads,
                     [&](std::size_t begin, std::size_t, std::string& text) {
                       if (begin == 500) throw std::runtime_error("formatting failed");
                       ++formatted;
                       text = "x";
                     },
                     [](const std::string&) {}),
                 std::runtime_error);
    // Work stops soon after the failure instead of running through all 10 000 chunks.
    EXPECT_LT(formatted.load(), 1000u);
    std::string seen;
    EXPECT_THROW(FormatInOrder(
                     100, 10, threads,
                     [](std::size_t begin, std::size_t, std::string& text) {
                       text = std::to_string(begin) + ",";
                     },
                     [&](const std::string& text) {
                       if (text == "30,") throw std::runtime_error("writing failed");
                       seen += text;
                     }),
                 std::runtime_error);
    EXPECT_EQ(seen, "0,10,20,");
  }
}

}  // namespace
