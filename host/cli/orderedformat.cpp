#include "orderedformat.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace hvxhost {

namespace {

// The chunks in flight, formatted ahead of the sink: a ring of slots, chunk c in slot
// c % size, each filled by one worker and emptied by the sink in chunk order.
class TChunkRing {
 public:
  TChunkRing(std::size_t chunks, std::size_t slots) : m_chunks(chunks), m_slots(slots) {}

  // The next chunk to format, once its slot is free; false when all are taken or work stops.
  bool Take(std::size_t& chunk) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] {
      return m_stopped || m_next >= m_chunks || m_next < m_emitted + m_slots.size();
    });
    if (m_stopped || m_next >= m_chunks) return false;
    chunk = m_next++;
    return true;
  }

  // Hands the text of `chunk` over; `text` gets back an empty string with room to reuse.
  void Put(std::size_t chunk, std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    TSlot& slot = m_slots[chunk % m_slots.size()];
    slot.text.swap(text);
    text.clear();
    slot.ready = true;
    m_changed.notify_all();
  }

  // Waits for the text of `chunk`, the next in order, and swaps it into `text`; false when
  // work stopped first.
  bool Get(std::size_t chunk, std::string& text) {
    std::unique_lock<std::mutex> lock(m_mutex);
    TSlot& slot = m_slots[chunk % m_slots.size()];
    m_changed.wait(lock, [&] { return m_stopped || slot.ready; });
    if (!slot.ready) return false;
    text.swap(slot.text);
    slot.ready = false;
    m_emitted = chunk + 1;
    m_changed.notify_all();
    return true;
  }

  // Stops all work, keeping the first failure.
  void Stop(std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_failure) m_failure = std::move(failure);
    m_stopped = true;
    m_changed.notify_all();
  }
  std::exception_ptr Failure() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failure;
  }

 private:
  struct TSlot {
    std::string text;
    bool ready = false;
  };
  std::mutex m_mutex;
  std::condition_variable m_changed;
  const std::size_t m_chunks;
  std::vector<TSlot> m_slots;
  std::size_t m_next = 0;     // the next chunk to be taken
  std::size_t m_emitted = 0;  // chunks handed to the sink
  bool m_stopped = false;
  std::exception_ptr m_failure;
};

}  // namespace

void FormatInOrder(std::size_t count, std::size_t chunkItems, unsigned threads,
                   const TChunkFormatter& format, const TChunkSink& sink) {
  chunkItems = std::max<std::size_t>(chunkItems, 1);
  const std::size_t chunks = (count + chunkItems - 1) / chunkItems;
  const auto range = [&](std::size_t chunk) {
    return std::make_pair(chunk * chunkItems, std::min(count, (chunk + 1) * chunkItems));
  };
  const auto alone = [&] {
    std::string text;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      text.clear();
      const auto [begin, end] = range(chunk);
      format(begin, end, text);
      sink(text);
    }
  };
  if (threads <= 1 || chunks <= 1) {
    alone();
    return;
  }

  const std::size_t workers = std::min<std::size_t>(threads, chunks);
  TChunkRing ring(chunks, 2 * workers);
  std::vector<std::thread> pool;
  pool.reserve(workers);
  const auto work = [&] {
    std::string text;
    try {
      for (std::size_t chunk; ring.Take(chunk);) {
        const auto [begin, end] = range(chunk);
        format(begin, end, text);
        ring.Put(chunk, text);
      }
    } catch (...) {
      ring.Stop(std::current_exception());
    }
  };
  // Fewer threads than asked for do the same work, and none at all leave it to this one: a
  // process limit must not cost the output.
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      pool.emplace_back(work);
    } catch (const std::exception&) {
      // No thread (a process limit, or no memory for its state): the ones started do it all.
      break;
    }
  }
  if (pool.empty()) {
    alone();
    return;
  }
  try {
    std::string text;
    for (std::size_t chunk = 0; chunk < chunks && ring.Get(chunk, text); ++chunk) sink(text);
  } catch (...) {
    ring.Stop(std::current_exception());
  }
  ring.Stop(nullptr);
  for (std::thread& thread : pool) thread.join();
  if (std::exception_ptr failure = ring.Failure()) std::rethrow_exception(failure);
}

}  // namespace hvxhost
