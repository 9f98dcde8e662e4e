// -lh1-: LZSS with a 4 KiB window; literals and lengths in an adaptive Huffman code (the tree
// of LHarc), the upper six bits of a position in a fixed code and the lower six as they are.
#include <cstring>

#include "decoder.h"
#include "huffman.h"

namespace lha {
namespace detail {
namespace {

class Lh1Codec final : public Codec {
 public:
  static constexpr int kChars = 314;  // 256 literals, lengths 3 to 60
  static constexpr int kNodes = 2 * kChars - 1;
  static constexpr int kRoot = kNodes - 1;
  static constexpr unsigned kMaxFreq = 0x8000;

  // Leaves sit at nodes 0 to 313 with weight 1; son_ holds symbol + kNodes to mark a leaf, and
  // parent_[symbol + kNodes] holds the leaf's node. Each node from 314 up to the root joins the
  // next pair of nodes, so weights rise with the index, the order that update keeps.
  Lh1Codec() {
    for (int i = 0; i < kChars; ++i) {
      freq_[i] = 1;
      son_[i] = i + kNodes;
      parent_[i + kNodes] = i;
    }
    for (int i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      son_[j] = i;
      parent_[i] = parent_[i + 1] = j;
    }
    // A sentinel above any weight the tree can reach, since the root is rebuilt at kMaxFreq; it
    // stops update's scan at the end.
    freq_[kNodes] = 0xFFFF;
    parent_[kRoot] = 0;
    // Upper six bits of a position: a fixed code, 1 of 3 bits, 3 of 4, 8 of 5, 12 of 6,
    // 24 of 7 and 16 of 8, assigned in order.
    uint8_t len[64];
    // The lengths form a complete code: 1/8 + 3/16 + 8/32 + 12/64 + 24/128 + 16/256 = 1.
    int k = 0;
    const int counts[] = {1, 3, 8, 12, 24, 16};
    for (int l = 0; l < 6; ++l)
      for (int c = 0; c < counts[l]; ++c) len[k++] = static_cast<uint8_t>(l + 3);
    position_.build(len, 64);
  }

  size_t history() const override { return 4096; }

  Error decode(BitReader& br, Window& w, size_t stop) override {
    uint8_t* const out = w.data();
    size_t pos = w.pos_;
    while (pos < stop && !br.overrun()) {
      // Each bit picks son_[c] or its sibling son_[c] + 1, until the walk reaches a leaf's symbol
      // + kNodes.
      int c = son_[kRoot];
      while (c < kNodes) c = son_[c + static_cast<int>(br.get(1))];
      c -= kNodes;
      update(c);
      if (c < 256) {
        out[pos++] = static_cast<uint8_t>(c);
        continue;
      }
      br.refill();
      uint32_t e = position_.lookup(br.bits_);
      br.skip(e & HuffmanTable::kLength);
      // The symbol e >> 8 gives the upper six bits and six raw bits give the lower six, so the
      // distance p + 1 runs from 1 to 4096.
      uint32_t p = (e >> 8) << 6 | br.get(6);
      // Length symbols 256 to 313 give 3 to 60 bytes.
      copy_match(out + pos, p + 1, static_cast<size_t>(c - 253));
      pos += static_cast<size_t>(c - 253);
    }
    w.pos_ = pos;
    return Error::None;
  }

 private:
  void rebuild() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
      if (son_[i] >= kNodes) {
        // Leaves are packed to the front with halved weights, rounded up so that no weight falls
        // to zero.
        freq_[j] = static_cast<uint16_t>((freq_[i] + 1) / 2);
        son_[j] = son_[i];
        ++j;
      }
    }
    // Internal nodes are rebuilt pairwise, each inserted after the last node of no greater weight,
    // so weights keep rising.
    for (int i = 0, j2 = kChars; j2 < kNodes; i += 2, ++j2) {
      unsigned f = freq_[i] + freq_[i + 1];
      freq_[j2] = static_cast<uint16_t>(f);
      int k = j2 - 1;
      while (f < freq_[k]) --k;
      ++k;
      std::memmove(&freq_[k + 1], &freq_[k], sizeof freq_[0] * static_cast<size_t>(j2 - k));
      freq_[k] = static_cast<uint16_t>(f);
      std::memmove(&son_[k + 1], &son_[k], sizeof son_[0] * static_cast<size_t>(j2 - k));
      son_[k] = i;
    }
    // Parents are derived again from son_, because the moves above shifted the nodes.
    for (int i = 0; i < kNodes; ++i) {
      int k = son_[i];
      if (k >= kNodes)
        parent_[k] = i;
      else
        parent_[k] = parent_[k + 1] = i;
    }
  }

  void update(int c) {
    // Halving the weights when the root reaches 0x8000 keeps every weight within 16 bits.
    if (freq_[kRoot] == kMaxFreq) rebuild();
    // Climbs from the symbol's leaf to the root, adding one to each node; the root's parent 0 ends
    // the loop.
    c = parent_[c + kNodes];
    do {
      unsigned k = ++freq_[c];
      int l = c + 1;
      // Once the weight passes its neighbour's, the node swaps with the last node that is still
      // lighter, so the rising order holds; each subtree moves with its son_ and parent_ links.
      if (k > freq_[l]) {
        while (k > freq_[++l]) {
        }
        --l;
        freq_[c] = freq_[l];
        freq_[l] = static_cast<uint16_t>(k);
        int i = son_[c];
        parent_[i] = l;
        if (i < kNodes) parent_[i + 1] = l;
        int j = son_[l];
        son_[l] = i;
        parent_[j] = c;
        if (j < kNodes) parent_[j + 1] = c;
        son_[c] = j;
        c = l;
      }
    } while ((c = parent_[c]) != 0);
  }

  uint16_t freq_[kNodes + 1];
  // Entries from kNodes on map a symbol to its leaf node.
  int parent_[kNodes + kChars];
  int son_[kNodes];
  HuffmanTable position_{8, 64};
};

}  // namespace

std::unique_ptr<Codec> make_lh1(Method m) { return m == Method::Lh1 ? std::make_unique<Lh1Codec>() : nullptr; }

}  // namespace detail
}  // namespace lha
