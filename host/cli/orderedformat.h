// Formatting a long sequence of items on several threads, with the texts handed on in the
// sequence's order: the output of a run of a million instances is mostly formatting, which
// one core does at a fraction of the pace at which the output can take it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace hvxhost {

// Appends the text of the items [begin, end) to `out`. Called on worker threads, one chunk at
// a time each, so it may only read what all of them share.
using TChunkFormatter = std::function<void(std::size_t begin, std::size_t end, std::string& out)>;
// Takes the text of one chunk; called on the calling thread, chunk by chunk in order.
using TChunkSink = std::function<void(const std::string& text)>;

// Formats the items [0, count) in chunks of `chunkItems` on up to `threads` threads and hands
// each chunk's text to `sink` in order; at most two chunks a thread are formatted ahead of the
// sink, so the memory held stays a few chunks whatever the count. With one thread, a single
// chunk, or no thread that can be started, everything happens on the calling thread. An
// exception from `format` or `sink` is rethrown on the calling thread once the workers have
// stopped.
void FormatInOrder(std::size_t count, std::size_t chunkItems, unsigned threads,
                   const TChunkFormatter& format, const TChunkSink& sink);

}  // namespace hvxhost
