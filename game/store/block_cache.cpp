// The block cache of a held file. Blocks are aligned to kBlockSize; a block near the end of the
// file holds only the bytes the file has there, and grows as writes reach past them.
#include "store/block_cache.h"

#include <algorithm>
#include <cstring>

namespace game {

namespace {

using door::FileFault;

// Rounds down to a multiple of the block size: 40000 is 7232 past 32768, so it gives 32768. The
// offset must not be negative.
long block_start(long offset) {
  return offset - offset % BlockCache::kBlockSize;
}

}  // namespace

BlockCache::Block* BlockCache::find(long start) {
  for (Block& block : blocks_) {
    if (block.start == start) {
      // A hit counts as a use, which keeps a block in steady demand from being the next to give
      // way.
      block.last_use = ++uses_;
      return &block;
    }
  }
  return nullptr;
}

BlockCache::Block* BlockCache::get(door::DataFile& file, long start, long file_size,
                                   FileFault* fault) {
  *fault = FileFault::None;
  if (Block* cached = find(start)) {
    return cached;
  }
  Block* slot = &blocks_[0];
  for (Block& block : blocks_) {
    if (block.start < 0) {
      slot = &block;
      break;
    }
    if (block.last_use < slot->last_use) {
      slot = &block;
    }
  }
  if (slot->is_marked) {
    *fault = file.write_at(slot->start, slot->bytes.data(), static_cast<std::size_t>(slot->length));
    if (*fault != FileFault::None) {
      return nullptr;
    }
  }
  slot->bytes.resize(static_cast<std::size_t>(kBlockSize));
  slot->start = -1;
  slot->is_marked = false;
  long length = 0;
  if (start < file_size) {
    // No further than the file's end: a read that is to meet it costs no second call.
    const long wanted = std::min(kBlockSize, file_size - start);
    length = file.read_at(start, slot->bytes.data(), static_cast<std::size_t>(wanted), fault);
    if (length < 0) {
      return nullptr;
    }
  }
  slot->start = start;
  slot->length = length;
  slot->last_use = ++uses_;
  return slot;
}

FileFault BlockCache::read(door::DataFile& file, long offset, void* data, std::size_t size,
                           long file_size) {
  auto* out = static_cast<char*>(data);
  const long end = offset + static_cast<long>(size);
  for (long at = offset; at < end;) {
    FileFault fault = FileFault::None;
    const Block* block = get(file, block_start(at), std::max(end, file_size), &fault);
    if (block == nullptr) {
      return fault;
    }
    const long from = at - block->start;
    const long count = std::min(end, block->start + kBlockSize) - at;
    if (from + count > block->length) {
      return FileFault::Other;  // the file is shorter than it was said to be
    }
    std::memcpy(out + (at - offset), block->bytes.data() + from, static_cast<std::size_t>(count));
    at += count;
  }
  return FileFault::None;
}

// Touches only blocks already cached and loads none. They are not marked, because the file has
// these bytes already.
void BlockCache::written(long offset, const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  const long end = offset + static_cast<long>(size);
  for (Block& block : blocks_) {
    if (block.start < 0 || end <= block.start || offset >= block.start + kBlockSize) {
      continue;
    }
    const long from = std::max(offset, block.start);
    const long to = std::min(end, block.start + kBlockSize);
    if (from > block.start + block.length) {
      // The bytes in between were never in the block; it is read again when wanted.
      block.start = -1;
      block.is_marked = false;
      continue;
    }
    std::memcpy(block.bytes.data() + (from - block.start), in + (from - offset),
                static_cast<std::size_t>(to - from));
    // A write inside the block must not shorten it, so the length only grows.
    block.length = std::max(block.length, to - block.start);
  }
}

FileFault BlockCache::write_later(door::DataFile& file, long offset, const void* data,
                                  std::size_t size, long file_size) {
  const auto* in = static_cast<const char*>(data);
  const long end = offset + static_cast<long>(size);
  for (long at = offset; at < end;) {
    FileFault fault = FileFault::None;
    // The block is loaded even for a partial write, since flush writes it back from its first byte
    // and needs the bytes around the change.
    Block* block = get(file, block_start(at), file_size, &fault);
    if (block == nullptr) {
      return fault;
    }
    const long from = at - block->start;
    const long count = std::min(end, block->start + kBlockSize) - at;
    // Past its length the buffer may still hold bytes of an earlier block. With length 100 and a
    // write at 200, bytes 100 to 199 are set to zero.
    if (from > block->length) {
      std::memset(block->bytes.data() + block->length, 0,
                  static_cast<std::size_t>(from - block->length));
    }
    std::memcpy(block->bytes.data() + from, in + (at - offset), static_cast<std::size_t>(count));
    block->length = std::max(block->length, from + count);
    block->is_marked = true;
    at += count;
  }
  return FileFault::None;
}

// Picks the marked block with the lowest offset on each pass until none is left. A fault leaves
// that block and the later ones marked, so another flush can take them up again.
FileFault BlockCache::flush(door::DataFile& file) {
  for (;;) {
    Block* first = nullptr;
    for (Block& block : blocks_) {
      if (block.is_marked && (first == nullptr || block.start < first->start)) {
        first = &block;
      }
    }
    if (first == nullptr) {
      return FileFault::None;
    }
    const FileFault fault =
        file.write_at(first->start, first->bytes.data(), static_cast<std::size_t>(first->length));
    if (fault != FileFault::None) {
      return fault;
    }
    first->is_marked = false;
  }
}

void BlockCache::cut(long size) {
  for (Block& block : blocks_) {
    if (block.start < 0) {
      continue;
    }
    // Only full blocks wholly inside the new size stay. Cut to 20000, a full block at 0 is kept,
    // while one at 16384 is dropped because just 3616 of its bytes remain.
    if (block.start >= size || block.length > size - block.start || block.length < kBlockSize) {
      // Past the new end, or the bytes a longer file now has there are not in the block.
      block.start = -1;
      block.is_marked = false;
    }
  }
}

// Unwritten bytes are dropped without a fault, so flush has to come first when they are to be
// kept.
void BlockCache::clear() {
  for (Block& block : blocks_) {
    block.start = -1;
    block.is_marked = false;
  }
}

}  // namespace game
