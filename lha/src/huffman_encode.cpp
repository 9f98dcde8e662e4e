#include "huffman_encode.h"

#include <algorithm>

namespace lha {
namespace detail {

int make_code_lengths(const uint32_t* freq, int n, int limit, uint8_t* len) {
  // The used symbols by rising frequency (ties by symbol, so that the result is the same
  // everywhere).
  uint16_t sym[1024];
  int used = 0;
  for (int i = 0; i < n; ++i) {
    len[i] = 0;
    if (freq[i]) sym[used++] = static_cast<uint16_t>(i);
  }
  if (used < 2) return used;
  std::sort(sym, sym + used, [&](uint16_t a, uint16_t b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });

  // Huffman's construction with two queues: the leaves in order, and the merged nodes, which
  // come out in rising weight by themselves. Node k < used is leaf sym[k]; the others are
  // merged nodes. parent[] then gives each node's depth.
  uint32_t weight[2048];
  uint16_t parent[2048];
  for (int k = 0; k < used; ++k) weight[k] = freq[sym[k]];
  int leaf = 0, merged = used, made = used;
  auto take = [&]() {
    if (leaf < used && (merged == made || weight[leaf] <= weight[merged])) return leaf++;
    return merged++;
  };
  while (made < 2 * used - 1) {
    const int a = take(), b = take();
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = static_cast<uint16_t>(made);
    ++made;
  }
  // Depths from the root down (parents come after their children).
  uint8_t depth[2048];
  depth[made - 1] = 0;
  for (int k = made - 2; k >= 0; --k) depth[k] = static_cast<uint8_t>(depth[parent[k]] + 1);

  // How many codes of each length; codes deeper than the limit are moved up, then codes are
  // lengthened one by one until the lengths fit a complete code again (each step takes one
  // code of the limit away and splits a shorter one into two of one bit more).
  uint32_t count[64] = {};
  for (int k = 0; k < used; ++k) ++count[std::min<int>(depth[k], limit)];
  uint32_t kraft = 0;  // in units of 2^-limit
  for (int l = 1; l <= limit; ++l) kraft += count[l] << (limit - l);
  while (kraft > (1u << limit)) {
    --count[limit];
    for (int l = limit - 1; l > 0; --l) {
      if (count[l]) {
        --count[l];
        count[l + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The most frequent symbols get the shortest codes.
  int k = used;
  for (int l = 1; l <= limit; ++l)
    for (uint32_t c = count[l]; c > 0; --c) len[sym[--k]] = static_cast<uint8_t>(l);
  return used;
}

void make_codes(const uint8_t* len, int n, uint16_t* code) {
  uint32_t count[kMaxCodeLength + 1] = {};
  for (int i = 0; i < n; ++i) ++count[len[i]];
  count[0] = 0;
  uint32_t next[kMaxCodeLength + 2];
  uint32_t c = 0;
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    c = (c + count[l - 1]) << 1;
    next[l] = c;
  }
  for (int i = 0; i < n; ++i)
    if (len[i]) code[i] = static_cast<uint16_t>(next[len[i]]++);
}

}  // namespace detail
}  // namespace lha
