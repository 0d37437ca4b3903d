// A held file's cache of whole blocks, so that a scan or an on-disk sort reads (and, deferred,
// writes) one block per system call instead of one record per call. At most kBlocks blocks of
// kBlockSize bytes are kept, the least recently used one giving way; a block marked to be written
// is written before it gives way. The file is held exclusively while the cache lives, so nobody
// else changes it behind the cache's back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "door.h"

namespace game {

class BlockCache {
 public:
  static constexpr long kBlockSize = 16384;
  static constexpr int kBlocks = 16;  // 256 KiB at most for one held file

  // Copies size bytes at offset into data, loading the blocks that hold them; the caller has made
  // sure they lie within the file, which is file_size bytes long (a block is read no further).
  door::FileFault read(door::DataFile& file, long offset, void* data, std::size_t size,
                       long file_size);
  // The bytes were written to the file at offset: the blocks that hold that range take them too.
  void written(long offset, const void* data, std::size_t size);
  // Puts the bytes into the blocks, marked to be written later; file_size is the file's length
  // before this write (bytes past it need not be loaded).
  door::FileFault write_later(door::DataFile& file, long offset, const void* data, std::size_t size,
                              long file_size);
  door::FileFault flush(door::DataFile& file);  // writes every marked block, in file order
  void cut(long size);                          // the file was cut (or extended) to size bytes
  void clear();                                 // forgets every block, written or not

 private:
  struct Block {
    long start = -1;         // offset of the block's first byte, -1 when the slot is free
    long length = 0;         // bytes of the file the block holds
    bool is_marked = false;  // holds bytes not yet written to the file
    std::uint64_t last_use = 0;
    std::vector<char> bytes;
  };

  Block* find(long start);
  // The block at start, loaded from the file when it is not cached; nullptr after a fault.
  Block* get(door::DataFile& file, long start, long file_size, door::FileFault* fault);

  std::array<Block, kBlocks> blocks_{};
  std::uint64_t uses_ = 0;
};

}  // namespace game
