/*
 * tail.h - the command tail that vmgate hands to vmexec.
 *
 * The tail is the relay file's path as one word, one blank, and vmgate's
 * command line exactly as given. The path word follows the C run time's
 * rules: blanks and tabs end a word, double quotes group blanks and are
 * removed, backslashes directly before a double quote are halved and an odd
 * one left over makes that quote literal, other backslashes stay.
 * quote_tail_word writes a word so that split_tail reads it back unchanged;
 * a word without blanks, tabs or quotes is written as it is.
 */
#ifndef VMEXEC_TAIL_H
#define VMEXEC_TAIL_H

#include <string>
#include <string_view>

std::string quote_tail_word(std::string_view word);

/* The environment variable through which vmgate names the descriptor of the
   relay file it made, open for reading and writing, to vmexec. vmexec writes
   through that descriptor only, once it has found that the path in the tail
   names the same file (device and inode), and removes the variable before it
   runs the command. */
inline constexpr const char RELAY_FD_VARIABLE[] = "VMEXEC_RELAY_FD";

/* The environment variable through which vmgate names an eventfd(2) to
   vmexec: vmgate adds to it the number of bytes of the relay file it has
   written out, and vmexec copies the command's output into the relay file
   only while it is less than RELAY_AHEAD_MAX bytes ahead of that. So a slow
   reader slows the command (it blocks in its writes into the full output
   pipe) instead of filling TMP. Without the variable nothing holds vmexec
   back. vmexec removes it before it runs the command. */
inline constexpr const char FLOW_FD_VARIABLE[] = "VMEXEC_FLOW_FD";
inline constexpr long long RELAY_AHEAD_MAX = 4LL << 20;

struct TailParts {
    std::string word;      /* the first word, quotes and escapes resolved */
    std::string_view rest; /* everything behind the one blank after it */
};

TailParts split_tail(std::string_view tail);

#endif
