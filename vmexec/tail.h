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

struct TailParts {
    std::string word;      /* the first word, quotes and escapes resolved */
    std::string_view rest; /* everything behind the one blank after it */
};

TailParts split_tail(std::string_view tail);

#endif
