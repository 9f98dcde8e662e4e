// Text-mode rewriting of master files in large blocks: the runtime library's text mode done by hand.
#pragma once
#include <windows.h>

#include <vector>

#include "master/master.h"

// Copies the bytes from p up to the first LF or Ctrl-Z (0x1A), or up to end, to out, and returns
// the position of that LF or Ctrl-Z, or end. out must have room for end - p bytes; up to 16 bytes
// after the copied ones may be overwritten too (never beyond out + (end - p)). Two versions that
// give the same results: one for every processor and one for processors with SSE2 (to be called
// only where SseLineCopyAvailable() says so).
const char* CopyLinePortable(const char* p, const char* end, char* out);
const char* CopyLineSse2(const char* p, const char* end, char* out);
bool SseLineCopyAvailable();

// Rewrites master files. Keeps its buffers from one file to the next.
class MasterTextRewriter {
public:
    // Input is read in blocks of this size; the buffer grows only for a line longer than it.
    static constexpr size_t kBlock = 64 * 1024;

    // Uses the SSE2 line copy where the processor has it, unless told not to.
    explicit MasterTextRewriter(bool useSse2 = SseLineCopyAvailable());

    // Reads the open file in to its end and writes every line, by rule, to the open file out: a line
    // ends at LF and a CR right before that LF goes with it, a lone CR is a byte of the line, Ctrl-Z
    // ends the input, a last line without a line end is still a line, every line is written with
    // CR LF. True when everything was read and every byte written.
    bool Rewrite(HANDLE in, HANDLE out, LineRule rule);

private:
    bool RewriteBlocks(HANDLE in, HANDLE out, LineRule rule);

    std::vector<char> input_;    // the unfinished line, then new input
    std::vector<char> output_;   // converted lines of one block: at most twice the input, + slack
    const char* (*copyLine_)(const char*, const char*, char*);
};
