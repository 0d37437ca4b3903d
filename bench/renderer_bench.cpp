// Bytes on the wire for scripted screens: the renderer against a naive encoder (absolute cursor and
// full SGR for every write) and against the number of cells that visibly changed (the floor).
// Sequences: a full screen; a window drawn over it and removed; 1,000 horse moves as in a race
// step (12 horses in their own colours, each move erasing two cells and drawing a two-cell glyph,
// a flush per step); and 1,000 single-cell moves of one marker, a flush per move.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/renderer.h"
#include "door/screen.h"

namespace {

using door::Cell;
using door::Screen;

bool looks_same(const Cell& a, const Cell& b) {
  const auto blank = [](std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; };
  if (blank(a.ch) && blank(b.ch)) {
    return door::background_of(a.attr) == door::background_of(b.attr);
  }
  return a == b;
}

class Scene {
 public:
  // One od_* style write: cursor, colour, text.
  void write(int row, int col, std::uint8_t attr, const std::string& text) {
    screen_.set_cursor(row, col);
    screen_.set_attr(attr);
    screen_.write(text);
    naive_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    naive_ += "\x1b[" + door::full_sgr(attr) + "m";
    naive_ += text;
  }
  // A naive encoder repaints a restored rectangle run by run of one colour.
  void restore(const door::Rect& r, const std::vector<Cell>& saved) {
    screen_.restore(r, saved);
    for (int row = r.top; row <= r.bottom; ++row) {
      int col = r.left;
      while (col <= r.right) {
        const std::uint8_t attr = screen_.at(row, col).attr;
        std::string run;
        const int start = col;
        while (col <= r.right && screen_.at(row, col).attr == attr) {
          run.push_back(static_cast<char>(screen_.at(row, col++).ch));
        }
        naive_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(start + 1) + "H";
        naive_ += "\x1b[" + door::full_sgr(attr) + "m" + run;
      }
    }
  }
  void flush() {
    ++flushes_;
    for (int r = 0; r < door::kScreenRows; ++r) {
      for (int c = 0; c < door::kScreenCols; ++c) {
        if (!looks_same(screen_.at(r, c), shown_.at(r, c))) {
          ++changed_;
        }
      }
    }
    shown_ = screen_;
    out_.clear();
    renderer_.flush(screen_, out_);
    bytes_ += out_.size();
  }
  void reset_counts() {
    bytes_ = 0;
    changed_ = 0;
    flushes_ = 0;
    naive_.clear();
  }
  Screen& screen() { return screen_; }
  std::size_t bytes() const { return bytes_; }
  std::size_t naive() const { return naive_.size(); }
  std::size_t changed() const { return changed_; }
  std::size_t flushes() const { return flushes_; }

 private:
  Screen screen_, shown_;
  door::Renderer renderer_;
  std::string out_, naive_;
  std::size_t bytes_ = 0, changed_ = 0, flushes_ = 0;
};

void full_screen(Scene& s) {
  for (int row = 0; row < 24; ++row) {
    std::string label = "Race " + std::to_string(row) + " odds board line";
    label.resize(30, ' ');
    s.write(row, 0, static_cast<std::uint8_t>(0x0B + (row % 3)), label);
    std::string values;
    for (int k = 0; k < 10; ++k) {
      values += std::to_string((row * 7 + k * 13) % 100) + "-1 ";
    }
    values.resize(50, ' ');
    s.write(row, 30, 0x1E, values);
  }
  s.flush();
}

void window_over_and_removed(Scene& s) {
  Screen& screen = s.screen();
  const door::Rect r{9, 4, 69, 17};
  const auto saved = screen.save(r);
  s.write(r.top, r.left, 0x1E, "\xDA" + std::string(59, '\xC4') + "\xBF");
  for (int row = r.top + 1; row < r.bottom; ++row) {
    s.write(row, r.left, 0x1E, "\xB3" + std::string(59, ' ') + "\xB3");
    s.write(row, r.left + 2, 0x1F, "Ticket line " + std::to_string(row));
  }
  s.write(r.bottom, r.left, 0x1E, "\xC0" + std::string(59, '\xC4') + "\xD9");
  s.flush();
  s.restore(r, saved);
  s.flush();
}

constexpr std::uint8_t kHorseColours[12] = {12, 13, 2, 3, 14, 15, 6, 7, 8, 9, 10, 11};

void race_steps(Scene& s, int moves) {
  int col[12];
  for (int h = 0; h < 12; ++h) {
    col[h] = 4 + (h % 3) * 2;
  }
  std::uint32_t seed = 99;
  int done = 0, stroke = 0;
  while (done < moves) {
    for (int h = 0; h < 12 && done < moves; ++h) {
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 16) % 10 < 4) {
        continue;  // this horse does not move this step
      }
      const int row = 12 + h;
      s.write(row, col[h], 0x00, "  ");
      col[h] = col[h] >= 74 ? 4 : col[h] + 2;
      s.write(row, col[h], kHorseColours[h], stroke % 2 ? "\xE3\xF2" : "\xD6\xF2");
      ++done;
    }
    ++stroke;
    s.flush();
  }
}

void single_cell_moves(Scene& s, int moves) {
  int col = 0;
  for (int i = 0; i < moves; ++i) {
    s.write(5, col, 0x07, " ");
    col = (col + 1) % 79;
    s.write(5, col, 0x0E, "\x04");
    s.flush();
  }
}

void report(benchmark::State& state, const Scene& s) {
  state.counters["renderer_bytes"] = static_cast<double>(s.bytes());
  state.counters["naive_bytes"] = static_cast<double>(s.naive());
  state.counters["changed_cells"] = static_cast<double>(s.changed());
  state.counters["bytes_per_changed_cell"] =
      s.changed() ? static_cast<double>(s.bytes()) / static_cast<double>(s.changed()) : 0.0;
  state.counters["renderer_bytes_per_flush"] =
      s.flushes() ? static_cast<double>(s.bytes()) / static_cast<double>(s.flushes()) : 0.0;
}

void BM_FullScreen(benchmark::State& state) {
  Scene last;
  for (auto _ : state) {
    Scene s;
    s.flush();  // the first flush clears the terminal; count from a known blank screen
    s.reset_counts();
    full_screen(s);
    benchmark::DoNotOptimize(s.bytes());
    last = s;
  }
  report(state, last);
}

void BM_WindowOverFullScreen(benchmark::State& state) {
  Scene last;
  for (auto _ : state) {
    Scene s;
    s.flush();
    full_screen(s);
    s.reset_counts();
    window_over_and_removed(s);
    last = s;
  }
  report(state, last);
}

void BM_RaceSteps(benchmark::State& state) {
  Scene last;
  for (auto _ : state) {
    Scene s;
    s.flush();
    full_screen(s);
    s.reset_counts();
    race_steps(s, 1000);
    last = s;
  }
  report(state, last);
}

void BM_SingleCellMoves(benchmark::State& state) {
  Scene last;
  for (auto _ : state) {
    Scene s;
    s.flush();
    s.reset_counts();
    single_cell_moves(s, 1000);
    last = s;
  }
  report(state, last);
}

BENCHMARK(BM_FullScreen);
BENCHMARK(BM_WindowOverFullScreen);
BENCHMARK(BM_RaceSteps);
BENCHMARK(BM_SingleCellMoves);

}  // namespace

BENCHMARK_MAIN();
